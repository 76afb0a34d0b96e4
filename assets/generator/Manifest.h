// The game's asset list (manifest.tsv): one asset a line, tab-separated columns.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace assetgen {

// What an asset is; decides how it is made.
enum class Kind { Picture, Sound, Particle, Story };

// One line of the asset list: the kind, the file name and the columns after the name.
struct Entry {
    Kind kind = Kind::Picture;
    std::string name;
    std::vector<std::string> fields;
    int line = 0;
};

// Options given as key=value columns, such as "eyes=29:33+156:30" or "frame=12".
class Options {
public:
    void set(const std::string& key, const std::string& value) { m_values[key] = value; }
    bool has(const std::string& key) const { return m_values.count(key) != 0; }
    std::string text(const std::string& key, const std::string& fallback = "") const;
    double number(const std::string& key, double fallback) const;
    // A list of points "x:y+x:y"; empty when absent or malformed.
    std::vector<std::pair<float, float>> points(const std::string& key) const;
    const std::map<std::string, std::string>& all() const { return m_values; }

private:
    std::map<std::string, std::string> m_values;
};

// The kind's word in the list ("picture", "sound", "particle", "story").
const char* kindWord(Kind kind);

// Parses the whole list. On a malformed line returns nothing and sets `error` to "line N: ...".
std::optional<std::vector<Entry>> parseManifest(const std::string& text, std::string& error);

// Splits "key=value" columns into options; returns false and names the column when one has no '='.
bool parseOptions(const std::vector<std::string>& columns, size_t from, Options& out, std::string& error);

// True when `s` is well-formed UTF-8.
bool isUtf8(const std::string& s);

}  // namespace assetgen
