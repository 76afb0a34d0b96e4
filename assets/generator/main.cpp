// Builds the placeholder asset pack from the game's asset list.
//
//   assetgen --manifest manifest.tsv --out DIR --font DejaVuSans.ttf --lame lame --espeak espeak-ng [--jobs N]
//
// Writes every listed picture, sound, particle file and story file into DIR, removes files that an
// earlier run wrote but the list no longer names, and exits non-zero naming each line that failed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "Manifest.h"
#include "Particles.h"
#include "Pictures.h"
#include "Sounds.h"

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

// The list of files the last run wrote, so that names dropped from the list can be removed.
constexpr const char* kPackList = ".pack-files";

// Replaces any existing content. A failed open leaves the stream in a failed state, so the one
// test at the end covers opening as well as writing. Missing parent folders are not created.
bool writeFile(const fs::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

// Returns 2, so a wrong command line can be told apart from a failed build, which exits with 1.
int usage() {
    std::fprintf(stderr, "usage: assetgen --manifest FILE --out DIR --font TTF --lame PROGRAM --espeak PROGRAM [--jobs N]\n");
    return 2;
}

}  // namespace

// Runs in a fixed order: read the arguments and the list, parse all pictures, build everything on
// a pool of threads, report failures, and only after full success tidy up old files.
int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    // Arguments are taken as flag and value pairs, and a repeated flag keeps its last value. An
    // even argc means a flag was left without a value, which the next line refuses.
    for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
    if (argc % 2 == 0) return usage();
    for (const char* k : {"--manifest", "--out", "--font", "--lame", "--espeak"})
        if (!args.count(k)) return usage();
    // hardware_concurrency may return 0 when the count is unknown, so at least one thread is
    // forced; the default stops at eight, while --jobs may ask for up to 64.
    unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    if (args.count("--jobs")) {
        char* end = nullptr;
        unsigned long n = std::strtoul(args["--jobs"].c_str(), &end, 10);
        // An empty value parses as 0 and "-1" wraps to a huge number, so the range test catches
        // both.
        if (*end != '\0' || n < 1 || n > 64) return usage();
        threads = static_cast<unsigned>(n);
    }
    auto started = std::chrono::steady_clock::now();

    std::ifstream in(args["--manifest"], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "assetgen: cannot read %s\n", args["--manifest"].c_str());
        return 1;
    }
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto entries = parseManifest(text, error);
    if (!entries) {
        std::fprintf(stderr, "%s: %s\n", args["--manifest"].c_str(), error.c_str());
        return 1;
    }
    Font font;
    if (!font.load(args["--font"])) {
        std::fprintf(stderr, "assetgen: cannot load the font %s\n", args["--font"].c_str());
        return 1;
    }
    SoundTools tools{args["--lame"], args["--espeak"]};
    fs::path out = args["--out"];
    // Lies inside the output folder, so creating it creates both.
    fs::path work = out / ".work";
    std::error_code ec;
    fs::create_directories(work, ec);
    if (ec) {
        std::fprintf(stderr, "assetgen: cannot create %s\n", work.c_str());
        return 1;
    }

    // Every picture line is read first: particle files embed or name pictures from the list.
    std::map<std::string, PictureLine> pictures;
    std::vector<std::string> failures;
    // Appends to a shared vector without locking. That is fine before the threads start, but
    // workers must hold `lock` when calling it.
    auto failed = [&](const Entry& e, const std::string& why) {
        failures.push_back(args["--manifest"] + ":" + std::to_string(e.line) + ": " + e.name + ": " + why);
    };
    for (const Entry& e : *entries) {
        if (e.kind != Kind::Picture) continue;
        PictureLine pic;
        // A bad picture line is recorded and the run goes on, so one run reports as many faulty
        // lines as it can. Such a line is absent from `pictures`, which the later lookups rely on.
        if (parsePicture(e, pic, error)) pictures[e.name] = pic;
        else failed(e, error);
    }
    // Called from several workers at once. It only reads `pictures` and `font`, so neither may be
    // changed once the pool is running. The picture is drawn anew on each call.
    PictureSource source = [&](const std::string& name) -> std::optional<std::vector<uint8_t>> {
        auto it = pictures.find(name);
        if (it == pictures.end()) return std::nullopt;
        return encodePng(drawPicture(it->second, font));
    };

    // Big pictures first, so the work spreads evenly over the threads.
    std::vector<const Entry*> jobs;
    // These pointers refer into `entries`, which must not be resized or destroyed while jobs run.
    for (const Entry& e : *entries) jobs.push_back(&e);
    // Only a rough ordering weight. A sound counts as much as a 640x625 picture, so a 1024x1024
    // picture starts before the sounds and a 512x512 one after them.
    auto cost = [&](const Entry* e) -> long {
        if (e->kind == Kind::Picture) {
            auto it = pictures.find(e->name);
            return it == pictures.end() ? 0 : static_cast<long>(it->second.w) * it->second.h;
        }
        return e->kind == Kind::Sound ? 400000 : 1000;
    };
    std::stable_sort(jobs.begin(), jobs.end(), [&](const Entry* a, const Entry* b) { return cost(a) > cost(b); });

    std::mutex lock;
    // Each increment hands out an index once, so no two workers take the same job and the queue
    // needs no lock. A worker stops when its index reaches the end of the list.
    std::atomic<size_t> next{0};
    auto worker = [&]() {
        for (size_t i; (i = next++) < jobs.size();) {
            const Entry& e = *jobs[i];
            std::string why;
            bool ok = true;
            fs::path target = out / e.name;
            switch (e.kind) {
                case Kind::Picture: {
                    auto it = pictures.find(e.name);
                    // Inside the switch, `continue` applies to the surrounding loop and moves on
                    // to the next job.
                    if (it == pictures.end()) continue;  // already reported
                    auto png = encodePng(drawPicture(it->second, font));
                    ok = writeFile(target, png.data(), png.size());
                    if (!ok) why = "cannot write the file";
                    break;
                }
                case Kind::Sound:
                    // The job index makes the intermediate file name unique, so sounds encoded in
                    // parallel do not overwrite each other's WAV.
                    ok = makeSound(e, target.string(), (work / ("sound" + std::to_string(i) + ".wav")).string(), tools, why);
                    break;
                case Kind::Particle:
                case Kind::Story: {
                    std::string body;
                    ok = e.kind == Kind::Particle ? makeParticle(e, source, body, why) : makeStory(e, body, why);
                    if (ok && !writeFile(target, body.data(), body.size())) {
                        ok = false;
                        why = "cannot write the file";
                    }
                    break;
                }
            }
            if (!ok) {
                // The slow work is done outside the lock, which is held just long enough to record
                // the failure.
                std::lock_guard<std::mutex> g(lock);
                failed(e, why);
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
    // All workers must finish before the work folder is deleted and before `failures` is read
    // without the lock.
    for (auto& t : pool) t.join();
    fs::remove_all(work, ec);

    if (!failures.empty()) {
        std::sort(failures.begin(), failures.end());
        for (auto& f : failures) std::fprintf(stderr, "%s\n", f.c_str());
        // Leaving here keeps the old pack list and the old files, so names dropped from the list
        // are still known to the next successful run.
        return 1;
    }

    // Remove what an earlier run wrote and the list no longer names; nothing else in the folder is touched.
    std::set<std::string> now;
    for (const Entry& e : *entries) now.insert(e.name);
    std::ifstream oldList(out / kPackList);
    // On a first run there is no list, so the loop body never runs. A name containing a slash is
    // skipped, and a file that is already gone does no harm because the result in `ec` is ignored.
    for (std::string name; std::getline(oldList, name);)
        if (!name.empty() && !now.count(name) && name.find('/') == std::string::npos) fs::remove(out / name, ec);
    std::string list;
    for (auto& n : now) list += n + "\n";
    // Written after the removals: if the run stops in between, the old list survives and the next
    // run tries them again.
    writeFile(out / kPackList, list.data(), list.size());

    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("assetgen: %zu assets in %s (%.1f s, %u threads)\n", entries->size(), out.c_str(), seconds, threads);
    return 0;
}
