/*
 * Types dialogue lines into a byte buffer, one UTF-8 character at a time, driven by a per-frame
 * update registered in the constructor and removed in the destructor. Every change of line goes
 * through startLine, except an empty list, which resets the same state by hand. Both paths raise
 * m_lineChanges, which update uses to notice that a call-back has moved on. The index is therefore
 * valid whenever the list is not empty.
 */
#include "screens/Subtitles.h"

#include <algorithm>
#include <cstring>

namespace {

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Bytes of the character a lead byte starts; anything from 0xF0 up counts as four.
size_t characterLength(char lead) {
    // Continuation bytes (0x80 to 0xBF) would count as two here, so the callers skip them first.
    const auto b = static_cast<unsigned char>(lead);
    if (b < 0x80) return 1;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    return 4;
}

}  // namespace

Subtitles::Subtitles() {
    if (eng::Director* director = eng::Director::get())
        director->scheduler().scheduleEveryFrame(
            this, nullptr, [this](float dt) { update(dt); }, "subtitles");
}

Subtitles::~Subtitles() {
    if (eng::Director* director = eng::Director::get()) director->scheduler().unscheduleAll(this);
}

void Subtitles::setDialogueList(const std::vector<DialogueData>& list) {
    m_dialogueList = list;
    if (m_dialogueList.empty()) {
        m_currentIndex = 0;
        m_typedLength = 0;
        m_elapsed = 0;
        m_buffer.clear();
        // Counted here too, so update does not look up a finished line in a list its call-back has
        // just emptied.
        ++m_lineChanges;
        return;
    }
    startLine(0);
}

void Subtitles::startLine(int index) {
    m_currentIndex = index;
    m_typedLength = 0;
    m_elapsed = 0;
    // One byte more than the content leaves room for the closing zero that update and
    // showWholeDialogue write.
    m_buffer.assign(m_dialogueList[static_cast<size_t>(index)].content.size() + 1, '\0');
    ++m_lineChanges;
}

bool Subtitles::nextDialogue() {
    if (m_dialogueList.empty() || static_cast<size_t>(m_currentIndex) + 1 >= m_dialogueList.size())
        return false;
    startLine(m_currentIndex + 1);
    return true;
}

bool Subtitles::jumpToDialogue(int index) {
    if (m_dialogueList.empty() || index < 0 || static_cast<size_t>(index) >= m_dialogueList.size())
        return false;
    startLine(index);
    return true;
}

void Subtitles::showWholeDialogue() {
    ENG_ASSERT(!m_dialogueList.empty(), "Subtitles::m_dialogueList::size() must >0");
    if (m_dialogueList.empty()) return;
    // A copy: a call-back may replace the list while it runs.
    const DialogueData line = m_dialogueList[static_cast<size_t>(m_currentIndex)];
    std::memcpy(m_buffer.data(), line.content.c_str(), line.content.size() + 1);
    // One past the content length, which also keeps update from typing further on this line.
    m_typedLength = line.content.size() + 1;
    if (m_wordAppear) {
        // Called through a copy, so the call-back may replace itself without destroying the
        // function that is running.
        WordAppearEvent event = m_wordAppear;
        event(line.name, line.content, line.userData);
    }
    if (m_dialogueEnd) {
        DialogueEndEvent event = m_dialogueEnd;
        event(m_currentIndex, line);
    }
}

int Subtitles::copyUtf8Word(char* out, const char* data) {
    int skipped = 0;
    while (isContinuation(*data)) {
        ++skipped;
        ++data;
    }
    const size_t n = characterLength(*data);
    std::memcpy(out, data, n);
    return skipped + static_cast<int>(n);
}

int Subtitles::copyUtf8Word(char* out, const char* data, size_t available) {
    size_t skipped = 0;
    while (skipped < available && isContinuation(data[skipped])) ++skipped;
    if (skipped == available) {
        std::memset(out, 0, skipped);
        return static_cast<int>(skipped);
    }
    // With 3 bytes available, 1 of them skipped, and a lead byte of 0xE2, n is min(3, 2) = 2 and
    // the result is 3.
    const size_t n = std::min(characterLength(data[skipped]), available - skipped);
    std::memcpy(out, data + skipped, n);
    // The skipped bytes' places after the character are zeroed, so the whole consumed span is defined.
    std::memset(out + n, 0, skipped);
    return static_cast<int>(skipped + n);
}

std::string Subtitles::typedText() const {
    std::string text(m_buffer.data(), std::min(m_typedLength, m_buffer.size()));
    // Besides the places of skipped bytes, this drops the terminator that showWholeDialogue counts
    // in the typed length.
    std::erase(text, '\0');
    return text;
}

void Subtitles::update(float dt) {
    if (!m_running || m_dialogueList.empty()) return;
    m_elapsed += dt;
    const DialogueData& line = m_dialogueList[static_cast<size_t>(m_currentIndex)];
    const size_t length = line.content.size();
    if (m_elapsed < m_wordInterval || m_typedLength >= length) return;

    // Bounded by the line's end: a malformed last character must not run past the buffer.
    const int n = copyUtf8Word(m_buffer.data() + m_typedLength, line.content.data() + m_typedLength,
                               length - m_typedLength);
    ENG_ASSERT(n > 0, "copyUtf8Word must return >0");
    if (n > 0) m_typedLength += static_cast<size_t>(n);
    m_buffer[m_typedLength] = '\0';
    // The clock restarts from zero instead of keeping the remainder, so a slow frame is not
    // followed by a burst of characters.
    m_elapsed = 0;

    // Call-backs may change the line or the list, so what they are given is taken first.
    const bool complete = m_typedLength >= length;
    const int index = m_currentIndex;
    const unsigned lineChanges = m_lineChanges;
    if (m_wordAppear) {
        const std::string name = line.name;
        void* userData = line.userData;
        WordAppearEvent event = m_wordAppear;
        event(name, typedText(), userData);
    }
    // An unchanged count means that neither list nor index has moved since the character was
    // typed, so the lookup by index is valid.
    if (complete && m_dialogueEnd && lineChanges == m_lineChanges) {
        const DialogueData finished = m_dialogueList[static_cast<size_t>(index)];
        DialogueEndEvent event = m_dialogueEnd;
        event(index, finished);
    }
}
