// Checks the screenshots a script took: each one named by a `shot` line exists, decodes and is
// drawn (not one colour all over). Exit 0 when all are, 1 otherwise, 2 for a bad command line.
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/Script.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

int usage() {
    std::fprintf(stderr, "usage: vx_shot_check --script FILE --shots DIR [--allow-uniform NAME]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string script, shots;
    std::set<std::string> allowUniform;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Each flag takes a value, so a last word without one is refused before its name is looked
        // at.
        if (i + 1 >= argc) return usage();
        if (a == "--script")
            script = argv[++i];
        else if (a == "--shots")
            shots = argv[++i];
        else if (a == "--allow-uniform")
            allowUniform.insert(argv[++i]);
        else
            return usage();
    }
    if (script.empty() || shots.empty()) return usage();
    std::ifstream in(script);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<desktop::ScriptCommand> commands;
    desktop::ScriptError err;
    // A script that could not be opened skips the parser, and `err` is read only when parsing
    // failed.
    if (!in || !desktop::parseScript(text.str(), commands, err)) {
        std::fprintf(stderr, "%s: %s\n", script.c_str(), in ? err.message().c_str() : "cannot be read");
        return 2;
    }
    int bad = 0, checked = 0;
    for (const auto& c : commands) {
        if (c.op != desktop::ScriptCommand::Op::Shot) continue;
        ++checked;
        std::string path = shots + "/" + c.word + ".png";
        int w = 0, h = 0, comp = 0;
        // The final 4 asks for RGBA whatever the file holds, which fixes the stride at four bytes
        // a pixel; `comp` only reports the file's own channel count.
        unsigned char* px = stbi_load(path.c_str(), &w, &h, &comp, 4);
        if (!px) {
            std::printf("shot %s: missing or not a PNG (%s)\n", c.word.c_str(), path.c_str());
            ++bad;
            continue;
        }
        // Colours counted, and the share of the commonest one.
        std::unordered_map<uint32_t, size_t> colours;
        const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
        for (size_t i = 0; i < n; ++i) {
            const unsigned char* p = px + i * 4;
            // Packs red, green and blue into one key, so 255, 128, 0 becomes 0xFF8000. Alpha is
            // left out: pixels that differ only in transparency count as one colour.
            ++colours[(uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]];
        }
        stbi_image_free(px);
        // The commonest colour's share is only printed; the verdict does not use it.
        size_t top = 0;
        for (auto& [c2, count] : colours) top = std::max(top, count);
        // A single pixel of a second colour is enough to count as drawn.
        bool uniform = colours.size() < 2;
        bool ok = !uniform || allowUniform.count(c.word) != 0;
        std::printf("shot %s: %dx%d, %zu colours, commonest %.1f%%%s\n", c.word.c_str(), w, h, colours.size(),
                    100.0 * static_cast<double>(top) / static_cast<double>(n),
                    uniform ? (ok ? ", one colour (allowed)" : ", one colour: not drawn") : "");
        if (!ok) ++bad;
    }
    // Unreadable and refused one-colour shots both count in `bad`; an allowed one-colour shot
    // counts as drawn. A script without shot lines gives 0 of 0 and exit code 0.
    std::printf("%d of %d shots drawn\n", checked - bad, checked);
    return bad == 0 ? 0 : 1;
}
