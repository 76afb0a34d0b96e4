// The SDL backend's asset reading: the source on SDL's file streams, the host's one-call set-up,
// and sounds and music read through the same lookup (here from a zip pack).
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../engine/PictureFixtures.h"
#include "engine/Engine.h"
#include "engine/headless/Headless.h"
#include "engine/sdl/Audio.h"
#include "engine/sdl/RWopsSource.h"

using Kind = eng::AssetSource::Kind;

namespace {

// A tenth of a second of 16-bit mono silence.
std::string wav() {
    // For these numbers samples is 2205 and data is 4410 bytes, two bytes per mono sample. The
    // count is even, so the data chunk needs no padding byte.
    const uint32_t rate = 22050, samples = rate / 10, data = samples * 2;
    std::string w = "RIFF";
    // Appends the lowest byte first, as WAV requires whatever the host's byte order: 22050 is
    // 0x5622, so four bytes come out as 22 56 00 00.
    auto le = [&w](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) w.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // The RIFF size leaves out its own eight-byte header. The 36 is "WAVE" (4), the format chunk
    // (8 + 16) and the data chunk's header (8), giving 4446 here.
    le(36 + data, 4);
    w += "WAVEfmt ";
    le(16, 4);
    le(1, 2);  // PCM
    le(1, 2);  // mono
    le(rate, 4);
    le(rate * 2, 4);
    le(2, 2);
    le(16, 2);
    w += "data";
    le(data, 4);
    // The count-and-character constructor is needed because a "\0" literal would append nothing.
    // Zero is silence for signed 16-bit samples.
    w += std::string(data, '\0');
    return w;
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own folder
// and an empty log.
class SdlAssets : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/vx-sdl-assets-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        eng::setLogSink(&log);
    }
    void TearDown() override {
        // The sink points into this fixture, so it is detached before log is destroyed.
        eng::setLogSink(nullptr);
        std::filesystem::remove_all(dir);
    }
    std::string dir;
    eng::headless::RecordingLog log;
};

}  // namespace

TEST_F(SdlAssets, TheStreamSourceReadsFilesAndTellsFoldersApart) {
    std::filesystem::create_directories(dir + "/pack/sub");
    fixtures::writeFile(dir + "/pack/a.txt", "stream a");
    fixtures::writeFile(dir + "/pack/empty.txt", "");
    eng::sdl::RWopsSource source(dir + "/pack");
    EXPECT_EQ(source.kind("a.txt"), Kind::File);
    EXPECT_EQ(source.kind("sub"), Kind::Folder);
    EXPECT_EQ(source.kind("nope.txt"), Kind::Missing);
    std::string error;
    EXPECT_EQ(source.read("a.txt", error), "stream a");
    // An empty file is a successful read of no bytes. The missing one below gives a false result
    // and fills error, so callers can tell the two apart.
    EXPECT_EQ(source.read("empty.txt", error), "");
    EXPECT_FALSE(source.read("nope.txt", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(source.where("a.txt"), dir + "/pack/a.txt");
}

TEST_F(SdlAssets, OneCallSetsUpTheLookupWithTheGivenPathsBeforeTheBuiltInPack) {
    std::filesystem::create_directories(dir + "/builtin");
    std::filesystem::create_directories(dir + "/extra");
    fixtures::writeFile(dir + "/builtin/a.png", fixtures::png(10, 10));
    fixtures::writeFile(dir + "/builtin/b.png", fixtures::png(20, 20));
    fixtures::writeFile(dir + "/extra/a.png", fixtures::png(30, 30));
    ASSERT_TRUE(fixtures::writeZip(dir + "/more.zip", {{"b.png", fixtures::png(40, 40)}}));
    eng::FileLookup files;
    std::string error;
    ASSERT_TRUE(eng::sdl::setUpAssetLookup(files, {dir + "/extra", dir + "/more.zip"}, dir + "/builtin", error))
        << error;
    // Order decides which file wins: a.png is in extra (30) and builtin (10), b.png in the zip
    // (40) and builtin (20). The widths checked below show that the earlier path is used.
    EXPECT_EQ(files.searchPaths(),
              (std::vector<std::string>{dir + "/extra", dir + "/more.zip", dir + "/builtin"}));
    eng::PictureCache pictures(files);
    EXPECT_EQ(pictures.info(pictures.lookup("a.png")).width, 30);
    EXPECT_EQ(pictures.info(pictures.lookup("b.png")).width, 40);
    // A given path that cannot be used stops the set-up, naming it; a missing built-in pack is
    // only said.
    EXPECT_FALSE(eng::sdl::setUpAssetLookup(files, {dir + "/nowhere"}, dir + "/builtin", error));
    EXPECT_NE(error.find(dir + "/nowhere"), std::string::npos) << error;
    log.clear();
    EXPECT_TRUE(eng::sdl::setUpAssetLookup(files, {dir + "/extra"}, dir + "/gone", error));
    // Only extra remains, so repeated set-ups on the same lookup do not pile up their sources.
    EXPECT_EQ(files.sources().size(), 1u);
    EXPECT_EQ(log.withPrefix("assets: the built-in pack " + dir + "/gone cannot be used").size(), 1u);
}

TEST_F(SdlAssets, SoundsAndMusicAreReadThroughTheLookupFromAPack) {
    ASSERT_TRUE(fixtures::writeZip(dir + "/sounds.zip",
                                   {{"tap.wav", wav()}, {"song.wav", wav()}, {"broken.wav", "not a sound"}}));
    eng::FileLookup files;
    files.setSearchPaths({dir + "/sounds.zip"});
    // SDL picks its driver when audio is initialised, so this must come before MixerAudio is
    // built. The inner block then destroys audio before the variable is removed and before files
    // goes away.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        eng::sdl::MixerAudio audio(files, /*silent=*/false);
        ASSERT_TRUE(audio.hasDevice()) << "the dummy sound driver";
        // Drops whatever the set-up logged, so the checks below see only messages from playing.
        log.clear();
        audio.playEffect("tap.wav");
        audio.playMusic("song.wav", true);
        // Waits for the pending decodes, so the log and the mixer have settled before they are
        // checked.
        audio.finishDecoding();
        // The streamed message is evaluated only when the check fails, so lines()[0] is never
        // taken from an empty log.
        EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
        EXPECT_EQ(Mix_PlayingMusic(), 1);
        audio.playEffect("missing.wav");
        audio.playEffect("missing.wav");
        audio.playEffect("broken.wav");
        audio.finishDecoding();
        audio.playEffect("missing.wav");
        audio.playEffect("broken.wav");
        audio.finishDecoding();
        // Five plays of two bad names give two lines, one per name. The repeats fall both before
        // and after a finishDecoding, so neither timing may log a name again.
        EXPECT_EQ(log.lines().size(), 2u);
        EXPECT_TRUE(log.contains("sound \"missing.wav\" not found in the asset folders"));
        EXPECT_EQ(log.withPrefix("sound \"broken.wav\" could not be decoded").size(), 1u);
        audio.playMusic("song.wav", false);  // replacing the music frees the old one's bytes only after
        EXPECT_EQ(Mix_PlayingMusic(), 1);
    }
    unsetenv("SDL_AUDIODRIVER");
}

TEST_F(SdlAssets, AnEffectStartsOnceItsSoundIsDecodedElsewhereAndOneStoppedMeanwhileNever) {
    eng::FileLookup files;
    files.setSearchPaths({dir});
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
        fixtures::writeFile(dir + "/" + name, wav());
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        eng::sdl::MixerAudio audio(files, /*silent=*/false);
        ASSERT_TRUE(audio.hasDevice()) << "the dummy sound driver";
        // Looping, so that what started is still playing when looked at.
        audio.playEffect("a.wav", true);
        EXPECT_EQ(Mix_Playing(-1), 0) << "not decoded by the caller";
        EXPECT_EQ(audio.decodedEffectBytes(), 0u);
        audio.finishDecoding();
        EXPECT_EQ(Mix_Playing(-1), 1);
        // All the files hold the same bytes, so one decoded size serves as the unit for the totals
        // below.
        const size_t one = audio.decodedEffectBytes();
        ASSERT_GT(one, 0u);
        audio.playEffect("a.wav", true);
        EXPECT_EQ(Mix_Playing(-1), 2) << "still decoded: it starts at once";

        // Stopped while its sound decodes, by id or with the rest: it never starts, and other
        // plays of the same sound still do.
        const unsigned first = audio.playEffect("b.wav", true);
        audio.playEffect("b.wav", true);
        // The id stops this play alone. The second play of b.wav waits on the same sound and must
        // still start.
        audio.stopEffect(first);
        audio.finishDecoding();
        // Two plays of a.wav and the surviving one of b.wav.
        EXPECT_EQ(Mix_Playing(-1), 3);
        audio.playEffect("c.wav", true);
        audio.stopAllEffects();
        audio.finishDecoding();
        EXPECT_EQ(Mix_Playing(-1), 0);
        EXPECT_EQ(audio.decodedEffectBytes(), 3 * one) << "decoded all the same, for the next play";
        EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
        // Closed while a sound is still being decoded.
        audio.playEffect("d.wav");
    }
    unsetenv("SDL_AUDIODRIVER");
}

TEST_F(SdlAssets, DecodedEffectsAreKeptWithinTheirCacheButNeverWhilePlaying) {
    eng::FileLookup files;
    files.setSearchPaths({dir});
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) fixtures::writeFile(dir + "/" + name, wav());
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        eng::sdl::MixerAudio audio(files, /*silent=*/false);
        ASSERT_TRUE(audio.hasDevice()) << "the dummy sound driver";
        audio.playEffect("a.wav");
        audio.finishDecoding();
        const size_t one = audio.decodedEffectBytes();
        ASSERT_GT(one, 0u);
        // Room for two sounds while three are about to be used, so the limit is exceeded by one.
        audio.setEffectCacheBytes(2 * one);
        audio.playEffect("b.wav");
        audio.finishDecoding();
        audio.playEffect("a.wav");  // a played last: b is the oldest
        audio.playEffect("c.wav");
        audio.finishDecoding();
        EXPECT_EQ(audio.decodedEffectBytes(), 3 * one) << "all three are playing: none may go";
        audio.stopAllEffects();
        audio.playEffect("a.wav");
        audio.setEffectCacheBytes(one);
        // A playing sound cannot be dropped, so a.wav has to stop before the total can shrink to
        // the new limit of one.
        audio.stopAllEffects();
        audio.playEffect("b.wav");  // decoded again; the others go, least recently played first
        audio.finishDecoding();
        EXPECT_EQ(audio.decodedEffectBytes(), one);
        EXPECT_TRUE(Mix_Playing(-1) == 1);
        // Short of memory: what is not playing goes, and comes back when played again.
        EXPECT_EQ(audio.releaseDecodedEffects(), 0u) << "b is playing";
        audio.stopAllEffects();
        EXPECT_EQ(audio.releaseDecodedEffects(), one);
        EXPECT_EQ(audio.decodedEffectBytes(), 0u);
        audio.playEffect("b.wav");
        audio.finishDecoding();
        EXPECT_EQ(audio.decodedEffectBytes(), one);
        EXPECT_EQ(Mix_Playing(-1), 1);
        EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
    }
    unsetenv("SDL_AUDIODRIVER");
}
