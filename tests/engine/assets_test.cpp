// Asset sources: folders and zip packs behind the file lookup, their search order, and the log
// lines the picture cache writes for what it cannot use.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PictureFixtures.h"
#include "TestSupport.h"
#include "engine/Engine.h"

using eng::AssetSource;
using eng::FileLookup;
using Kind = eng::AssetSource::Kind;

namespace {

// Adds to the shared engine fixture a way to swap the engine for one with chosen asset sources. A
// test that needs a particular search order writes its folders and packs first and then calls
// restart().
class AssetsTest : public enginetest::EngineTest {
protected:
    std::string path(const std::string& name) const { return m_dir + "/" + name; }
    // A second engine on the given asset paths, with the test's log.
    void restart(const std::vector<std::string>& assets) {
        // The old engine is destroyed before the new one is built, so the two never exist side by
        // side. References to what the old one owned end here and have to be fetched again through
        // director() and engine().
        m_engine.reset();
        eng::headless::HeadlessEngine::Options o;
        o.settingsFolder = storeDir();
        o.assetFolders = assets;
        m_engine = std::make_unique<eng::headless::HeadlessEngine>(o);
        director().runWithScene(eng::Scene::create());
    }
};

}  // namespace

TEST_F(AssetsTest, FoldersAndPacksTellFilesFromFoldersAndReadWholeFiles) {
    std::filesystem::create_directories(path("dir/sub"));
    fixtures::writeFile(path("dir/a.txt"), "folder a");
    // There are no entries for deep or deep/er: those folders exist only as the leading part of
    // deep/er/b.txt, yet must be reported as folders. The leading ./ of dotted.txt must not matter
    // to a lookup by the plain name.
    ASSERT_TRUE(fixtures::writeZip(path("pack.zip"), {{"a.txt", "zip a"},
                                                      {"./dotted.txt", "dotted"},
                                                      {"deep/er/b.txt", "zip b"},
                                                      {"empty/", ""},
                                                      {"nothing.txt", ""}}));
    std::string error;
    auto folder = eng::openAssetSource(path("dir"), error);
    auto pack = eng::openAssetSource(path("pack.zip"), error);
    ASSERT_TRUE(folder && pack) << error;
    EXPECT_EQ(folder->kind("a.txt"), Kind::File);
    EXPECT_EQ(folder->kind("sub"), Kind::Folder);
    EXPECT_EQ(folder->kind("b.txt"), Kind::Missing);
    EXPECT_EQ(folder->read("a.txt", error), "folder a");
    struct Row {
        const char* name;
        Kind kind;
        // Null means read() must return no value, as for folders and missing names. An empty
        // string means a file of zero bytes, for which read() must return a value that is empty,
        // so the two cases stay distinct.
        const char* bytes;
    } rows[] = {
        {"a.txt", Kind::File, "zip a"},       {"dotted.txt", Kind::File, "dotted"},
        {"deep/er/b.txt", Kind::File, "zip b"}, {"deep", Kind::Folder, nullptr},
        {"deep/er", Kind::Folder, nullptr},   {"empty", Kind::Folder, nullptr},
        {"nothing.txt", Kind::File, ""},      {"b.txt", Kind::Missing, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(pack->kind(r.name), r.kind);
        auto bytes = pack->read(r.name, error);
        EXPECT_EQ(bytes.has_value(), r.bytes != nullptr);
        // A missing value was already reported by the check above; the guard keeps the dereference
        // off an empty optional.
        if (r.bytes && bytes) {
            EXPECT_EQ(*bytes, r.bytes);
        }
    }
    EXPECT_EQ(pack->where("a.txt"), path("pack.zip") + ":a.txt");
    // Neither a folder nor a pack: a stray file, or nothing at all.
    fixtures::writeFile(path("notes.zip"), "just text");
    // A refused path gives a null source, with the reason left in error.
    EXPECT_EQ(eng::openAssetSource(path("notes.zip"), error), nullptr);
    EXPECT_NE(error.find("not a zip pack"), std::string::npos) << error;
    EXPECT_EQ(eng::openAssetSource(path("nowhere"), error), nullptr);
}

// Flipping one bit leaves the zip directory intact, so the pack still opens and the damage shows
// only when the entry is read and its checksum does not match. The sprite is created all the same,
// with size 0 x 0.
TEST_F(AssetsTest, ADamagedPackEntryIsNotReadAndSaysSo) {
    std::string picture = fixtures::png(8, 8, {1, 2, 3, 4});
    int err = 0;
    zip_t* z = zip_open(path("pack.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    // The last argument, 0, leaves the buffer with the caller, and libzip reads it in zip_close().
    // The picture string must therefore stay alive and unchanged until then.
    zip_int64_t i = zip_file_add(z, "p.png", zip_source_buffer(z, picture.data(), picture.size(), 0), 0);
    zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    ASSERT_EQ(zip_close(z), 0);
    // Stored as is, so the picture's bytes are in the pack verbatim: flip one in the middle.
    std::string pack = fixtures::readFile(path("pack.zip"));
    // The first 16 bytes are the PNG signature plus the length and type of the first chunk, enough
    // to find where the entry's data starts.
    size_t at = pack.find(picture.substr(0, 16));
    ASSERT_NE(at, std::string::npos);
    pack[at + picture.size() / 2] ^= 0x01;
    fixtures::writeFile(path("pack.zip"), pack);
    restart({path("pack.zip")});
    engine().log().clear();
    eng::Sprite* s = eng::Sprite::create("p.png");
    EXPECT_EQ(s->getContentSize(), eng::Size(0, 0));
    ASSERT_EQ(engine().log().lines().size(), 1u);
    EXPECT_NE(engine().log().lines()[0].find("picture \"p.png\" could not be read (" + path("pack.zip") + ":p.png"),
              std::string::npos)
        << engine().log().lines()[0];
}

// An earlier source wins only if it has a file of that name; a folder with the name does not end
// the search. The picture sizes tell which source answered.
TEST_F(AssetsTest, SourcesAreSearchedInOrderAndNamesNeverLeaveThem) {
    std::filesystem::create_directories(path("over/a.png"));  // a folder named like the picture
    ASSERT_TRUE(fixtures::writeZip(path("pack.zip"), {{"b.png", fixtures::png(7, 9)},
                                                      {"only.plist", "<plist/>"},
                                                      {"c.png/", ""}}));
    restart({path("over"), path("pack.zip"), assetDir()});
    FileLookup& files = director().files();
    EXPECT_EQ(files.searchPaths(), (std::vector<std::string>{path("over"), path("pack.zip"), assetDir()}));
    // a.png: a folder first, the file in the last source; b.png: the pack's hides the folder's.
    EXPECT_EQ(eng::Sprite::create("a.png")->getContentSize(), eng::Size(100, 50));
    EXPECT_EQ(eng::Sprite::create("b.png")->getContentSize(), eng::Size(7, 9));
    EXPECT_EQ(files.fullPath("b.png"), path("pack.zip") + ":b.png");
    EXPECT_EQ(files.fullPath("a.png"), assetDir() + "/a.png");
    EXPECT_EQ(files.read("only.plist"), "<plist/>");
    std::string why;
    EXPECT_FALSE(files.read("c.png", &why));
    EXPECT_NE(why.find("a folder"), std::string::npos) << why;
    // The third name first enters a folder and then climbs out with two parent steps, so looking
    // at the start of a name alone would not catch it.
    for (const char* bad : {"../assets/a.png", "/etc/passwd", "over/../../a.png", ""}) {
        EXPECT_FALSE(files.find(bad).source) << bad;
        EXPECT_FALSE(files.read(bad)) << bad;
    }
    // A path that is neither a folder nor a pack is left out with one line; the rest still work.
    fixtures::writeFile(path("notes.zip"), "just text");
    restart({path("notes.zip"), assetDir()});
    EXPECT_EQ(director().files().sources().size(), 1u);
    EXPECT_TRUE(engine().log().contains("assets: \"" + path("notes.zip") +
                                        "\" is not a zip pack (Not a zip archive); it is left out"))
        << engine().log().lines()[0];
}

TEST_F(AssetsTest, PicturesThatCannotBeUsedLogOneLineSayingWhy) {
    std::filesystem::create_directories(assetDir() + "/folder.png");
    // Makes a PNG whose chunks are in order but whose pixel data is just a deflated "x". The size
    // message therefore has to come from the header: 16384 x 16384 x 4 bytes is 1024 MiB.
    auto header = [](uint32_t w, uint32_t h) {
        return fixtures::signature() + fixtures::ihdr(w, h) + fixtures::chunk("IDAT", fixtures::deflated("x")) +
               fixtures::chunk("IEND", "");
    };
    fixtures::writeFile(assetDir() + "/huge.png", header(16384, 16384));
    // The length 23 is 4 leading bytes plus 19 characters of text. The kind of picture is told
    // from the leading bytes, not from the .png in the name.
    fixtures::writeFile(assetDir() + "/photo.png", std::string("\xFF\xD8\xFF\xE0 a JPEG, named .png", 23));
    struct Row {
        const char* name;
        std::string line;
    } rows[] = {
        {"folder.png", "picture \"folder.png\" is a folder, not a picture file (" + assetDir() + "/folder.png)"},
        {"huge.png", "picture \"huge.png\" is too large: 16384 x 16384 pixels, 1024 MiB decoded; at most 8192 on a "
                     "side and 64 MiB (" + assetDir() + "/huge.png)"},
        {"photo.png", "picture \"photo.png\" is not a PNG picture (it is a JPEG) (" + assetDir() + "/photo.png)"},
    };
    for (const Row& r : rows) {
        engine().log().clear();
        eng::Sprite* s = eng::Sprite::create(r.name);
        EXPECT_EQ(s->getContentSize(), eng::Size(0, 0)) << r.name;
        // The log is not cleared between the two requests, so the comparison below also proves
        // that a second request for an unusable picture adds no line.
        eng::Sprite::create(r.name);
        EXPECT_EQ(engine().log().lines(), std::vector<std::string>{r.line});
    }
}
