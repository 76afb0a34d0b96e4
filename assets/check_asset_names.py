#!/usr/bin/env python3
"""Checks that every asset file the game's code names is in the game's asset list.

    check_asset_names.py --manifest assets/manifest.tsv Classes [more folders or files]

Scans the string literals of the C++ sources (*.cpp, *.h and the like) and takes those that end in
.png, .mp3, .wav, .plist or .json as asset names. A plain name must be listed exactly. A name with
printf conversions ("zintaro_%d.png", "Dressup_Cap %d_Use.png") must match at least one listed name,
each %d standing for digits. A name built with + , += or << ("zintaro_" + std::to_string(i) + ".png")
must match a listed name with any text where the code puts a value. Literals in comments are not
names. A line that says "assets:ignore" is skipped, for literals that only look like names.

Exits 0 when every name is listed, 1 naming each missing one (file:line), 2 on bad arguments.
"""

import argparse
import os
import re
import sys

ASSET_EXTENSIONS = (".png", ".mp3", ".wav", ".plist", ".json")
SOURCE_EXTENSIONS = (".cpp", ".cc", ".cxx", ".h", ".hpp", ".hh", ".inl")
KINDS = ("picture", "sound", "particle", "story")
IGNORE_MARK = "assets:ignore"

# A printf conversion: flags, width, precision, length, conversion letter.
CONVERSION = re.compile(r"%([-+ #0]*)(\d+|\*)?(?:\.(\d+|\*))?(hh|h|ll|l|j|z|t|L)?([diouxXcsfFeEgGaAp%])")

SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "a": "\a", "b": "\b", "f": "\f",
                  "v": "\v", "\\": "\\", "'": "'", '"': '"', "?": "?"}


def read_manifest(path):
    """The asset names of the list: the second column of every line of a known kind."""
    names = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.lstrip().startswith("#"):
                continue
            cols = [c for c in line.rstrip("\r\n").split("\t") if c]
            if len(cols) >= 2 and cols[0] in KINDS:
                names.add(cols[1])
    return names


def _decode_escapes(body):
    out, i = [], 0
    while i < len(body):
        ch = body[i]
        if ch != "\\" or i + 1 >= len(body):
            out.append(ch)
            i += 1
            continue
        nxt = body[i + 1]
        if nxt == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i + 2:])
            out.append(chr(int(m.group(0), 16)) if m else "x")
            i += 2 + (len(m.group(0)) if m else 0)
        elif nxt in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(chr(int(m.group(0), 8)))
            i += 1 + len(m.group(0))
        elif nxt in "uU":
            size = 4 if nxt == "u" else 8
            digits = body[i + 2:i + 2 + size]
            try:
                out.append(chr(int(digits, 16)))
                i += 2 + size
            except ValueError:
                out.append(nxt)
                i += 2
        else:
            out.append(SIMPLE_ESCAPES.get(nxt, nxt))
            i += 2
    return "".join(out)


def tokens(text):
    """The C++ source as ("s", line, value) string tokens, adjacent literals joined, and ("x", line, text)
    for anything else (words, numbers, single punctuation characters).

    Skips comments, character literals and digit separators; reads raw strings and encoding prefixes.
    """
    tokens = []
    i, line, n = 0, 1, len(text)
    while i < n:
        ch = text[i]
        if ch == "\n":
            line += 1
            i += 1
        elif ch in " \t\r\f\v":
            i += 1
        elif text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
        elif ch.isalpha() or ch == "_":
            m = re.match(r"[A-Za-z_0-9]+", text[i:])
            word = m.group(0)
            j = i + len(word)
            if j < n and text[j] == '"' and word in ("R", "u8R", "uR", "UR", "LR"):
                m = re.match(r'"([^()\\ \t\n]{0,16})\(', text[j:])
                if m:
                    close = ")" + m.group(1) + '"'
                    start = j + len(m.group(0))
                    end = text.find(close, start)
                    end = n if end < 0 else end
                    tokens.append(("s", line, text[start:end]))
                    line += text.count("\n", i, end)
                    i = end + len(close)
                    continue
            if j < n and text[j] == '"' and word in ("u8", "u", "U", "L"):
                i = j  # the prefix belongs to the literal that follows
                continue
            tokens.append(("x", line, word))
            i = j
        elif ch.isdigit() or (ch == "." and i + 1 < n and text[i + 1].isdigit()):
            # A number, with C++14 digit separators (1'000) that are not character literals.
            m = re.match(r"\.?[0-9](?:[eEpP][-+]|[0-9A-Za-z_.]|'(?=[0-9A-Za-z]))*", text[i:])
            tokens.append(("x", line, m.group(0)))
            i += len(m.group(0))
        elif ch == '"' or ch == "'":
            j = i + 1
            while j < n and text[j] != ch and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            if ch == '"':
                tokens.append(("s", line, _decode_escapes(text[i + 1:j])))
            else:
                tokens.append(("x", line, "'"))
            i = j + 1
        else:
            tokens.append(("x", line, ch))
            i += 1
    out, k = [], 0
    while k < len(tokens):
        kind, start_line, value = tokens[k]
        k += 1
        if kind == "s":
            while k < len(tokens) and tokens[k][0] == "s":
                value += tokens[k][2]
                k += 1
        out.append((kind, start_line, value))
    return out


def string_literals(text):
    """(line, value) of each string literal in C++ source text, adjacent literals joined."""
    return [(line, value) for kind, line, value in tokens(text) if kind == "s"]


# Where an operand of a + or << chain begins, reading backwards.
_OPERAND_STOPS = {",", ";", "{", "}", "=", "+", "?", "<", "return"}


def _operand_start(toks, j):
    depth = 0
    while j >= 0:
        value = toks[j][2]
        if toks[j][0] == "x" and value in (")", "]"):
            depth += 1
        elif toks[j][0] == "x" and value in ("(", "["):
            if depth == 0:
                break
            depth -= 1
        elif depth == 0 and toks[j][0] == "x" and value in _OPERAND_STOPS:
            break
        j -= 1
    return j + 1


def _literal_operand(operand):
    """The text of an operand that is a literal, bare or as std::string("..."); None for a value."""
    strings = [t[2] for t in operand if t[0] == "s"]
    rest = "".join(t[2] for t in operand if t[0] != "s")
    if len(strings) == 1 and rest in ("", "std::string()", "string()", "std::string{}", "string{}"):
        return strings[0]
    return None


def built_name(toks, k):
    """The pieces of a name that the code joins with +, += or << and that ends with string token k:
    literal text, or None where the code puts a value. None when the literal is not joined."""
    def punct(j, ch):
        return j >= 0 and toks[j][0] == "x" and toks[j][2] == ch

    pieces, j = [toks[k][2]], k - 1
    while True:
        if punct(j, "=") and punct(j - 1, "+"):  # name += "..." adds to a name made elsewhere
            pieces.insert(0, None)
            break
        if punct(j, "+"):
            j -= 1
        elif punct(j, "<") and punct(j - 1, "<"):
            j -= 2
        else:
            break
        start = _operand_start(toks, j)
        pieces.insert(0, _literal_operand(toks[start:j + 1]))
        j = start - 1
    return pieces if len(pieces) > 1 else None


def asset_uses(text):
    """(line, shown, pattern) for each asset name in the source; pattern is None for a plain name."""
    toks, out = tokens(text), []
    for k, (kind, line, value) in enumerate(toks):
        if kind != "s" or not is_asset_name(value):
            continue
        pieces = built_name(toks, k)
        if pieces is None:
            out.append((line, value, name_pattern(value)))
        else:
            shown = "".join("…" if p is None else p for p in pieces)
            out.append((line, shown, re.compile("".join(".*" if p is None else re.escape(p) for p in pieces))))
    return out


def is_asset_name(value):
    return value.lower().endswith(ASSET_EXTENSIONS)


def name_pattern(value):
    """A regular expression for a name with printf conversions, or None when it has none."""
    parts, last, found = [], 0, False
    for m in CONVERSION.finditer(value):
        parts.append(re.escape(value[last:m.start()]))
        conv = m.group(5)
        if conv == "%":
            parts.append("%")
        else:
            found = True
            if conv in "di":
                parts.append(r"-?\d+")
            elif conv in "ou":
                parts.append(r"\d+")
            elif conv in "xX":
                parts.append(r"[0-9a-fA-F]+")
            elif conv == "c":
                parts.append(r".")
            elif conv == "s":
                parts.append(r".+")
            else:
                parts.append(r"[-+0-9.eEinfa]+")
        last = m.end()
    parts.append(re.escape(value[last:]))
    return re.compile("".join(parts)) if found else None


def source_files(paths):
    for path in paths:
        if os.path.isfile(path):
            yield path
            continue
        for root, dirs, files in os.walk(path):
            dirs.sort()
            for f in sorted(files):
                if f.endswith(SOURCE_EXTENSIONS):
                    yield os.path.join(root, f)


def find_missing(manifest_names, paths):
    """(missing, checked): missing lists (file, line, name as shown, whether it is a pattern)."""
    missing, checked = [], 0
    for path in source_files(paths):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        lines = text.split("\n")
        for line, shown, pattern in asset_uses(text):
            if IGNORE_MARK in lines[line - 1]:
                continue
            checked += 1
            if pattern is None:
                ok = shown in manifest_names
            else:
                ok = any(pattern.fullmatch(name) for name in manifest_names)
            if not ok:
                missing.append((path, line, shown, pattern is not None))
    return missing, checked


def main(argv=None):
    parser = argparse.ArgumentParser(description="Checks that the game's asset names are in the asset list.")
    parser.add_argument("--manifest", required=True, help="the asset list, assets/manifest.tsv")
    parser.add_argument("paths", nargs="+", help="source folders or files to scan")
    args = parser.parse_args(argv)
    for p in [args.manifest] + args.paths:
        if not os.path.exists(p):
            print(f"check_asset_names: {p} does not exist", file=sys.stderr)
            return 2
    names = read_manifest(args.manifest)
    missing, checked = find_missing(names, args.paths)
    for path, line, shown, is_pattern in missing:
        how = "matches no name" if is_pattern else "is not"
        print(f'{path}:{line}: "{shown}" {how} in {args.manifest}')
    print(f"check_asset_names: {checked} asset names checked, {len(missing)} missing")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
