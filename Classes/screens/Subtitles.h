// The story's typewriter: types dialogue lines out one UTF-8 character at a time and tells its owner
// after every character and at the end of each line. It draws nothing; the owner shows the text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"

// One dialogue line: who speaks, what is said, and a pointer handed back to the owner untouched.
struct DialogueData {
    // A line of `content` spoken by `name`; `userData` is not owned and may be null.
    DialogueData(std::string name, std::string content, void* userData = nullptr)
        : name(std::move(name)), content(std::move(content)), userData(userData) {}

    // The speaker, in UTF-8.
    std::string name;
    // The line's text, in UTF-8.
    std::string content;
    // The owner's pointer, passed back in the character call-back.
    void* userData = nullptr;
};

// The typewriter. A plain reference-counted object, not a node: its update runs whether or not the
// owner's scene is on screen.
class Subtitles : public eng::Ref {
public:
    // Called after every typed character with the speaker, the text typed so far and the user data.
    using WordAppearEvent =
        std::function<void(const std::string& name, const std::string& text, void* userData)>;
    // Called when a line is complete, with its index and the line.
    using DialogueEndEvent = std::function<void(int index, const DialogueData& line)>;

    // Registers the per-frame update with the director's scheduler; it runs for as long as this lives.
    Subtitles();
    // Unregisters the per-frame update.
    ~Subtitles() override;

    // Seconds between two typed characters.
    void setWordInterval(float seconds) { m_wordInterval = seconds; }
    // Starts or pauses typing; a pause keeps the progress and stops the clock.
    void setRunning(bool running) { m_running = running; }
    // The call-back run after every typed character.
    void setWordAppearEvent(WordAppearEvent event) { m_wordAppear = std::move(event); }
    // The call-back run when a line is complete.
    void setDialogueEndEvent(DialogueEndEvent event) { m_dialogueEnd = std::move(event); }
    // Replaces the lines and starts again from the beginning of line 0.
    void setDialogueList(const std::vector<DialogueData>& list);
    // Completes the current line at once and runs both call-backs, even on a line already complete.
    void showWholeDialogue();
    // Moves to the start of the next line; false (and nothing changed) on the last line.
    bool nextDialogue();
    // Moves to the start of line `index`; false (and nothing changed) when there is no such line.
    bool jumpToDialogue(int index);

    // Copies the UTF-8 character at `data` to `out`, skipping stray continuation bytes before it, and
    // returns the bytes consumed (skipped plus copied). `data` must hold the whole character.
    static int copyUtf8Word(char* out, const char* data);
    // The same within `available` bytes of `data` (and of room at `out`): a character cut off by the
    // end is copied as far as it goes, and the places of skipped bytes after the character are zeroed,
    // so nothing is read or written past `available`.
    static int copyUtf8Word(char* out, const char* data, size_t available);

    // The per-frame step: at most one character per frame once the word interval has passed.
    void update(float dt);

    // State, for the owner and for tests.
    bool isRunning() const { return m_running; }
    float getWordInterval() const { return m_wordInterval; }
    float getElapsed() const { return m_elapsed; }
    int getCurrentIndex() const { return m_currentIndex; }
    // Bytes of the current line's content typed so far (content length + 1 after showWholeDialogue).
    size_t getTypedLength() const { return m_typedLength; }
    // The display buffer's bytes; its size is the current line's content length + 1 (empty: no lines).
    const std::vector<char>& getBuffer() const { return m_buffer; }
    const std::vector<DialogueData>& getDialogueList() const { return m_dialogueList; }

private:
    // Restarts typing on line `index`, with a fresh buffer sized for it.
    void startLine(int index);
    // The typed text: the buffer's bytes up to the typed length, less the zero bytes that stand in
    // for stray continuation bytes of malformed UTF-8.
    std::string typedText() const;

    std::vector<DialogueData> m_dialogueList;
    bool m_running = false;
    float m_elapsed = 0;
    float m_wordInterval = 0.1f;
    int m_currentIndex = 0;
    std::vector<char> m_buffer;
    size_t m_typedLength = 0;
    // Counts line changes, so a call-back that changes the line does not get a stale end event.
    unsigned m_lineChanges = 0;
    WordAppearEvent m_wordAppear;
    DialogueEndEvent m_dialogueEnd;
};
