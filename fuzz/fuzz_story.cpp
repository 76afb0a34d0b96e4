// The story file "text.json": reading it as the story screen does, then typing every line out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/headless/Headless.h"
#include "fuzz/ScratchFolder.h"
#include "screens/Description_Screen.h"
#include "screens/Subtitles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::ScratchFolder scratch("story");
    static eng::headless::HeadlessEngine* engine = [] {
        eng::headless::HeadlessEngine::Options o;
        o.settingsFolder = scratch.path();
        return new eng::headless::HeadlessEngine(o);
    }();
    std::vector<DialogueData> lines;
    if (!Description_Screen::parseStory(std::string(reinterpret_cast<const char*>(data), size), lines))
        return 0;
    Subtitles typewriter;
    size_t shown = 0;
    typewriter.setWordAppearEvent([&](const std::string&, const std::string& text, void*) { shown = text.size(); });
    typewriter.setWordInterval(0);
    typewriter.setDialogueList(lines);
    typewriter.setRunning(true);
    // Each line typed out for a while, then completed at once, as a tap would.
    for (size_t i = 0; i < lines.size() && i < 64; ++i) {
        engine->runFrames(static_cast<int>(std::min<size_t>(lines[i].content.size() + 2, 300)));
        if (typewriter.getTypedLength() > lines[i].content.size() + 1 || shown > lines[i].content.size())
            __builtin_trap();
        typewriter.showWholeDialogue();
        if (!typewriter.nextDialogue()) break;
        shown = 0;
    }
    engine->log().clear();
    return 0;
}
