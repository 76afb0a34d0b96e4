/*
 * Turns the tab-separated asset list into entries and gives typed access to key=value columns.
 * parseManifest goes line by line, checks encoding and forbidden characters before it splits, then
 * checks kind, name and column count, and gives up at the first bad line, so a caller gets the
 * complete list or an error. parseOptions runs later, on the fields of one entry, and fills an
 * Options whose getters fall back instead of failing.
 */
#include "Manifest.h"

#include <cstdlib>
#include <set>
#include <sstream>

namespace assetgen {

std::string Options::text(const std::string& key, const std::string& fallback) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? fallback : it->second;
}

// The number must use up the whole value: "12" reads as 12, while "12px" and an empty value give
// the fallback.
double Options::number(const std::string& key, double fallback) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return fallback;
    char* end = nullptr;
    double v = std::strtod(it->second.c_str(), &end);
    return (end && *end == '\0' && end != it->second.c_str()) ? v : fallback;
}

// "29:33+156:30" gives (29, 33) and (156, 30). One item without a colon discards the whole list,
// so callers need to test only for empty.
std::vector<std::pair<float, float>> Options::points(const std::string& key) const {
    std::vector<std::pair<float, float>> out;
    std::stringstream all(text(key));
    std::string item;
    while (std::getline(all, item, '+')) {
        auto colon = item.find(':');
        if (colon == std::string::npos) return {};
        out.emplace_back(std::strtof(item.substr(0, colon).c_str(), nullptr),
                         std::strtof(item.substr(colon + 1).c_str(), nullptr));
    }
    return out;
}

const char* kindWord(Kind kind) {
    switch (kind) {
        case Kind::Picture: return "picture";
        case Kind::Sound: return "sound";
        case Kind::Particle: return "particle";
        case Kind::Story: return "story";
    }
    return "?";
}

// The lead byte gives the sequence length, for example 0xC3 means two bytes, and the rest must be
// continuation bytes. Testing i + n against the size first keeps the inner loop inside the string.
bool isUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
        i += n;
    }
    return true;
}

// Splits at the first '=', so "a=b=c" sets a to "b=c". An empty value is accepted, an empty key is
// not, and a repeated key keeps its last value.
bool parseOptions(const std::vector<std::string>& columns, size_t from, Options& out, std::string& error) {
    for (size_t i = from; i < columns.size(); ++i) {
        auto eq = columns[i].find('=');
        if (eq == std::string::npos || eq == 0) {
            error = "option \"" + columns[i] + "\" is not key=value";
            return false;
        }
        out.set(columns[i].substr(0, eq), columns[i].substr(eq + 1));
    }
    return true;
}

namespace {

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> cols;
    size_t start = 0;
    while (true) {
        auto tab = line.find('\t', start);
        cols.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    // Empty columns (two tabs in a row) are padding for alignment.
    std::vector<std::string> out;
    for (auto& c : cols)
        if (!c.empty()) out.push_back(c);
    return out;
}

// Minimum number of columns after the name, per kind.
size_t minFields(Kind k) {
    switch (k) {
        case Kind::Picture: return 4;  // WxH, shape, colour, label
        case Kind::Sound: return 1;    // recipe
        case Kind::Particle: return 1; // preset
        case Kind::Story: return 2;    // speaker, at least one line
    }
    return 0;
}

}  // namespace

std::optional<std::vector<Entry>> parseManifest(const std::string& text, std::string& error) {
    std::vector<Entry> entries;
    std::set<std::string> seen;
    std::stringstream in(text);
    std::string line;
    int number = 0;
    // Captures by reference, so the message carries the number of the line being read.
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(number) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++number;
        // getline leaves the '\r' of Windows line ends, which would otherwise stick to the last
        // column.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        if (!isUtf8(line)) return fail("not UTF-8");
        // The build reads the names as a CMake list, where ';' would split a line.
        if (line.find(';') != std::string::npos) return fail("';' is not allowed");
        auto cols = splitTabs(line);
        if (cols.size() < 2) return fail("needs a kind and a name");
        Entry e;
        e.line = number;
        if (cols[0] == "picture") e.kind = Kind::Picture;
        else if (cols[0] == "sound") e.kind = Kind::Sound;
        else if (cols[0] == "particle") e.kind = Kind::Particle;
        else if (cols[0] == "story") e.kind = Kind::Story;
        else return fail("unknown kind \"" + cols[0] + "\"");
        // splitTabs drops empty columns, so the name has at least one character and the first and
        // last character tests below are valid.
        e.name = cols[1];
        // The pack is one flat folder.
        if (e.name.find('/') != std::string::npos || e.name.find('\\') != std::string::npos ||
            e.name[0] == '.' || e.name[0] == ' ' || e.name.back() == ' ')
            return fail("bad file name \"" + e.name + "\"");
        if (!seen.insert(e.name).second) return fail("\"" + e.name + "\" listed twice");
        // Fields start after the name. The minimum checked next is what lets parsePicture,
        // makeParticle and makeStory index their leading fields without testing the size.
        e.fields.assign(cols.begin() + 2, cols.end());
        if (e.fields.size() < minFields(e.kind))
            return fail("too few columns for a " + std::string(kindWord(e.kind)));
        entries.push_back(std::move(e));
    }
    return entries;
}

}  // namespace assetgen
