#include "platform/rdd/text_tables.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/rdd/dbf_file.h"
#include "platform/rdd/field_codec.h"
#include "platform/rdd/file_names.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"

namespace zev::rdd {

namespace {

// ---- reading the text form ------------------------------------------------------------------

struct Where {
    std::string file;
    size_t line = 0;
    std::string field;
};

[[noreturn]] void bad(const Where& w, const std::string& what) {
    std::string msg = w.file + ":" + std::to_string(w.line) + ": ";
    if (!w.field.empty()) msg += "Feld " + w.field + ": ";
    throw TextTableError(msg + what);
}

struct TextTable {
    std::string name;  // table name as the file names it
    std::vector<DbfField> fields;
    std::vector<std::string> records;             // finished record bytes
    std::vector<std::vector<std::string>> memos;  // memo texts per record, per memo field
    struct Index {
        std::string file, key;
        size_t line;
    };
    std::vector<Index> indexes;
};

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// UTF-8 text with escapes to cp850 bytes; `\n` becomes `newline`.
std::string decodeValue(const std::string& text, const std::string& newline, const Where& w) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\\') {
            if (i + 1 >= text.size()) bad(w, "\\ am Ende des Wertes");
            char e = text[i + 1];
            i += 2;
            switch (e) {
            case 't': out += '\t'; break;
            case 'n': out += newline; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            case '*': out += '*'; break;
            case '#': out += '#'; break;
            case 'x': {
                int hi = i < text.size() ? hexDigit(text[i]) : -1;
                int lo = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
                if (hi < 0 || lo < 0) bad(w, "\\x braucht zwei Hexziffern");
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            default: bad(w, std::string("unbekannte Folge \\") + e);
            }
            continue;
        }
        size_t at = i;
        char32_t u = detail::decodeUtf8(text, i);
        if (u == 0xFFFFFFFF) bad(w, "kein gültiges UTF-8 (Byte " + std::to_string(at + 1) + ")");
        int b = unicodeToCp850(u);
        if (b < 0) bad(w, "Zeichen \"" + text.substr(at, i - at) + "\" gibt es in Codepage 850 nicht");
        out += static_cast<char>(b);
    }
    return out;
}

std::string trimBlanks(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A plain number "-12.5" as the field's text, exactly, without going through a double.
std::string numberField(const std::string& value, const DbfField& f, const Where& w) {
    std::string v = trimBlanks(value);
    if (v.empty()) return std::string(f.len, ' ');
    bool negative = v[0] == '-';
    std::string body = negative ? v.substr(1) : v;
    size_t dot = body.find('.');
    std::string whole = body.substr(0, dot), frac = dot == std::string::npos ? "" : body.substr(dot + 1);
    auto digits = [](const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; };
    if (!digits(whole) || !digits(frac) || (whole.empty() && frac.empty()))
        bad(w, "keine Zahl: \"" + value + "\"");
    if (frac.size() > f.dec) bad(w, "mehr als " + std::to_string(f.dec) + " Nachkommastellen: " + value);
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty()) whole = "0";
    frac.resize(f.dec, '0');
    bool zero = whole == "0" && frac.find_first_not_of('0') == std::string::npos;
    std::string text = (negative && !zero ? "-" : "") + whole + (f.dec ? "." + frac : "");
    if (text.size() > f.len) bad(w, "Zahl zu breit für " + std::to_string(f.len) + " Stellen: " + value);
    return std::string(f.len - text.size(), ' ') + text;
}

// The bytes of one field; memo texts go to `memo`.
std::string fieldBytes(const std::string& value, const DbfField& f, std::string& memo, const Where& w) {
    switch (f.type) {
    case 'C': {
        std::string t = decodeValue(value, "\n", w);
        std::string kept = t.substr(0, std::min(t.size(), t.find_last_not_of(' ') + 1));
        if (kept.size() > f.len)
            bad(w, "Text länger als " + std::to_string(f.len) + " Zeichen (" + std::to_string(kept.size()) + ")");
        t.resize(f.len, ' ');
        return t;
    }
    case 'N': return numberField(value, f, w);
    case 'D': {
        std::string v = trimBlanks(value);
        if (v.empty()) return std::string(8, ' ');
        if (v.size() != 8 || zev::stod(v) == 0) bad(w, "kein Datum JJJJMMTT: \"" + value + "\"");
        return v;
    }
    case 'L': {
        std::string v = trimBlanks(value);
        if (v.empty()) return " ";
        if (v.size() != 1 || std::string("TFYN?tfyn").find(v[0]) == std::string::npos)
            bad(w, "T oder F erwartet: \"" + value + "\"");
        return v;
    }
    case 'M': memo = decodeValue(value, "\r\n", w); return std::string(10, ' ');
    }
    return std::string(f.len, ' ');
}

std::vector<DbfField> parseStructure(const std::string& line, Where w) {
    std::vector<DbfField> fields;
    for (const std::string& def : splitTabs(line)) {
        w.field = def;
        std::vector<std::string> parts;
        std::stringstream ss(def);
        for (std::string p; std::getline(ss, p, ':');) parts.push_back(p);
        if (parts.size() != 4 || parts[1].size() != 1) bad(w, "NAME:TYP:BREITE:DEZIMALEN erwartet");
        DbfField f;
        f.name = parts[0];
        f.type = parts[1][0];
        try {
            f.len = static_cast<uint16_t>(std::stoi(parts[2]));
            f.dec = static_cast<uint8_t>(std::stoi(parts[3]));
        } catch (const std::exception&) {
            bad(w, "Breite und Dezimalen müssen Zahlen sein");
        }
        fields.push_back(f);
    }
    w.field.clear();
    try {
        return DbfStructure::make(fields, w.file).fields();
    } catch (const RtError& e) {
        bad(w, toUtf8(e.info().description));
    }
}

TextTable readTextTable(const std::string& path, const std::string& name) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw TextTableError(path + ": nicht lesbar");
    TextTable t;
    t.name = name;
    Where w{path, 0, {}};
    for (std::string line; std::getline(in, line);) {
        ++w.line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '#') {
            if (line.rfind("#index ", 0) == 0) {
                if (t.fields.empty()) bad(w, "#index vor der Feldzeile");
                std::string rest = line.substr(7);
                size_t sp = rest.find(' ');
                if (sp == std::string::npos || trimBlanks(rest.substr(sp)).empty())
                    bad(w, "#index <Datei> <Schlüsselausdruck> erwartet");
                t.indexes.push_back({rest.substr(0, sp), decodeValue(trimBlanks(rest.substr(sp)), "\n", w), w.line});
            }
            continue;
        }
        if (t.fields.empty()) {
            t.fields = parseStructure(line, w);
            continue;
        }
        bool deleted = line.size() >= 2 && line[0] == '*' && line[1] == '\t';
        std::vector<std::string> values = splitTabs(deleted ? line.substr(2) : line);
        if (values.size() > t.fields.size())
            bad(w, std::to_string(values.size()) + " Werte für " + std::to_string(t.fields.size()) + " Felder");
        std::string rec(1, deleted ? '*' : ' ');
        std::vector<std::string> memos;
        for (size_t i = 0; i < t.fields.size(); ++i) {
            w.field = t.fields[i].name;
            std::string memo;
            rec += fieldBytes(i < values.size() ? values[i] : std::string(), t.fields[i], memo, w);
            if (t.fields[i].type == 'M') memos.push_back(memo);
        }
        w.field.clear();
        t.records.push_back(std::move(rec));
        t.memos.push_back(std::move(memos));
    }
    if (t.fields.empty()) bad(w, "keine Feldzeile");
    return t;
}

// A "#plain <file> [1252]" text: every following line taken literally into a text file in
// code page 850, or in Windows-1252 when the line names that code page.
struct PlainFile {
    std::string target;
    std::string bytes;
};

// UTF-8 to cp850 without escapes; a character cp850 lacks is an error naming the line.
std::string plainLine(const std::string& text, const Where& w) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t at = i;
        char32_t u = detail::decodeUtf8(text, i);
        int b = u == 0xFFFFFFFF ? -1 : unicodeToCp850(u);
        if (b < 0) bad(w, "Zeichen \"" + text.substr(at, i - at) + "\" gibt es in Codepage 850 nicht");
        out += static_cast<char>(b);
    }
    return out;
}

std::optional<PlainFile> readPlainFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string first;
    if (!std::getline(in, first) || first.rfind("#plain ", 0) != 0) return std::nullopt;
    Where w{path, 1, {}};
    PlainFile p;
    p.target = trimBlanks(first.substr(7));
    if (!p.target.empty() && p.target.back() == '\r') p.target.pop_back();
    p.target = trimBlanks(p.target);
    bool ansi = false;
    if (const size_t blank = p.target.find(' '); blank != std::string::npos) {
        const std::string page = trimBlanks(p.target.substr(blank + 1));
        if (page != "1252" && page != "850") bad(w, "#plain kennt nur die Codepages 850 und 1252");
        ansi = page == "1252";
        p.target = trimBlanks(p.target.substr(0, blank));
    }
    if (p.target.empty() || p.target.find('/') != std::string::npos || p.target.find('\\') != std::string::npos ||
        p.target[0] == '.')
        bad(w, "#plain braucht einen einfachen Dateinamen");
    for (std::string line; std::getline(in, line);) {
        ++w.line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string cp850 = plainLine(line, w);
        p.bytes += (ansi ? convToAnsiCP(cp850) : cp850) + "\r\n";
    }
    return p;
}

// ---- building ---------------------------------------------------------------------------

void writeTable(const TextTable& t, const std::string& dir) {
    std::string path = dir + "/" + t.name + ".dbf";
    DbfStructure s = DbfStructure::make(t.fields, path);
    DbfFile::create(path, s);
    auto file = DbfFile::open(path, {});
    for (size_t r = 0; r < t.records.size(); ++r) {
        std::string rec = t.records[r];
        size_t m = 0;
        for (const DbfField& f : s.fields()) {
            if (f.type != 'M') continue;
            const std::string& text = t.memos[r][m++];
            if (text.empty()) continue;
            std::string block = std::to_string(file->memo()->write(text, 0));
            rec.replace(f.offset + 10 - block.size(), block.size(), block);
        }
        file->appendRecord(rec.data(), false);
    }
    file->commit();
}

void buildIndexes(const TextTable& t, const std::string& folder, const std::string& dir) {
    if (t.indexes.empty()) return;
    Workspace& ws = workspace();
    int before = ws.currentArea();
    ws.select(0);
    struct Back {
        Workspace& ws;
        int area;
        ~Back() {
            ws.current().close();
            ws.selectArea(area);
        }
    } back{ws, before};
    ws.use(false, dir + "/" + t.name, "ZEVMKDATA", false);
    for (const auto& ix : t.indexes) {
        try {
            ws.current().createIndex(dir + "/" + ix.file, ix.key);
        } catch (const RtError& e) {
            throw TextTableError(folder + "/" + t.name + ".txt:" + std::to_string(ix.line) + ": #index " + ix.file +
                                 ": " + toUtf8(e.info().text()));
        }
    }
}

std::vector<std::string> textFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    if (!d) throw TextTableError(folder + ": Ordner nicht lesbar");
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0) names.push_back(n.substr(0, n.size() - 4));
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

void makeTablesFromText(const std::string& folder, const std::string& workdir) {
    std::vector<TextTable> tables;
    std::vector<PlainFile> plain;
    for (const std::string& name : textFiles(folder)) {
        std::string path = folder + "/" + name + ".txt";
        if (auto p = readPlainFile(path))
            plain.push_back(std::move(*p));
        else
            tables.push_back(readTextTable(path, name));
    }
    ::mkdir(workdir.c_str(), 0777);
    std::string scratch = workdir + "/.mkdata-XXXXXX";
    if (!::mkdtemp(scratch.data())) throw TextTableError(workdir + ": kein Schreibzugriff");
    try {
        for (const TextTable& t : tables) {
            writeTable(t, scratch);
            buildIndexes(t, folder, scratch);
        }
        for (const PlainFile& p : plain) {
            std::ofstream out(scratch + "/" + p.target, std::ios::binary | std::ios::trunc);
            out << p.bytes;
            if (!out.flush()) throw TextTableError(workdir + "/" + p.target + ": kann nicht geschrieben werden");
        }
        DIR* d = ::opendir(scratch.c_str());
        std::vector<std::string> built;
        while (dirent* e = d ? ::readdir(d) : nullptr)
            if (e->d_name[0] != '.') built.push_back(e->d_name);
        if (d) ::closedir(d);
        for (const std::string& f : built)
            if (::rename((scratch + "/" + f).c_str(), (workdir + "/" + f).c_str()) != 0)
                throw TextTableError(workdir + "/" + f + ": kann nicht geschrieben werden");
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
        throw;
    }
    ::rmdir(scratch.c_str());
}

namespace {

// cp850 bytes as a text value: UTF-8 with the escapes of the text form.
std::string encodeValue(const std::string& bytes, bool memo) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (memo && c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            out += "\\n";
            ++i;
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n' && !memo) {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        } else {
            out += toUtf8(std::string(1, static_cast<char>(c)));
        }
    }
    return out;
}

std::string dumpField(const DbfField& f, const char* bytes, const MemoFile* memo) {
    std::string raw(bytes, f.len);
    switch (f.type) {
    case 'C': {
        for (char& c : raw)
            if (c == '\0') c = ' ';
        return encodeValue(raw.substr(0, raw.find_last_not_of(' ') + 1), false);
    }
    case 'M': {
        uint32_t block = memoBlock(bytes);
        return block && memo ? encodeValue(memo->read(block), true) : std::string();
    }
    default: return trimBlanks(raw);
    }
}

}  // namespace

void dumpTable(const std::string& table, std::ostream& out) {
    auto path = findFile(table, ".dbf");
    if (!path) throw TextTableError(table + ": Tabelle nicht gefunden");
    auto t = DbfFile::open(*path, {true, true});
    if (!t) throw TextTableError(*path + ": von einem anderen Programm exklusiv geöffnet");
    const auto& fields = t->structure().fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const DbfField& f = fields[i];
        out << (i ? "\t" : "") << f.name << ':' << f.type << ':' << f.len << ':' << int(f.dec);
    }
    out << '\n';
    t->scan(1, t->refreshRecordCount(), [&](uint32_t, const char* rec) {
        std::string line = rec[0] == '*' ? "*\t" : "";
        for (size_t i = 0; i < fields.size(); ++i) {
            std::string v = dumpField(fields[i], rec + fields[i].offset, t->memo());
            if (i == 0 && !v.empty() && (v[0] == '*' || v[0] == '#')) v = "\\" + v;
            line += (i ? "\t" : "") + v;
        }
        // A record line must never be empty (empty lines are skipped when reading): a blank
        // reads back as the same empty value (for a lone memo field: a memo of one blank).
        if (line.empty()) line = " ";
        out << line << '\n';
    });
}

}  // namespace zev::rdd
