// File names in the working directory resolved without regard to case: the exact name
// first, else the one entry that differs only in case. A name without extension gets the
// default extension. Backslashes count as path separators.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zev::rdd {

// `name` with `ext` (".dbf") appended when its base name has no extension.
std::string withDefaultExtension(std::string_view name, std::string_view ext);

// The existing file the name means, or nothing. Several entries that differ only in case
// and none exact is an error naming the file.
std::optional<std::string> findFile(std::string_view name, std::string_view ext);

// The name to create or replace: the existing entry when there is one, else the name as given.
std::string targetFile(std::string_view name, std::string_view ext);

// Same file name without regard to ASCII case.
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

// The path with its extension replaced ("x/best.dbf", ".dbt" -> "x/best.dbt"), keeping the
// case of the directory entry that exists, if any.
std::string siblingFile(std::string_view path, std::string_view ext);

// The file name without any directory ("../x", "/a/x", "c:\\x" -> "x"): tables, memos,
// indexes and copies that expressions create live in the working directory. An empty name
// (or "." / "..") is an error naming `operation`.
std::string bareName(std::string_view name, const std::string& operation);

// True when the name carries a directory part that is not the working directory ("../x",
// "/a/x"): what it names lies outside, where tables are never looked for.
bool outsideWorkingDir(std::string_view name);

// Base name without directory and extension ("x/Best.DBF" -> "Best").
std::string baseName(std::string_view path);

}  // namespace zev::rdd
