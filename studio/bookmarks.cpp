/*
 * Reads and writes the bookmarks' text file. LoadBookmarks reads it whole; ParseBookmarks takes it
 * line by line through ParseLine, gathers bad lines as problems instead of stopping, and sorts the
 * rest. AppendBookmark only adds at the end, so the file may be out of time order while a loaded
 * list is not.
 */
#include "studio/bookmarks.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// The file is opened in binary mode, so the '\r' of a CRLF line end stays on the line and is
// trimmed as a blank.
static bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// One line: false with the reason when it is not a bookmark; *comment when
// it holds none (blank, or a '#' comment).
static bool ParseLine(std::string line, Bookmark* mark, bool* comment, std::string* reason)
{
    while (!line.empty() && IsBlank(line.back())) line.pop_back();
    size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) start++;
    *comment = start == line.size() || line[start] == '#';
    if (*comment) return true;
    size_t end = start;
    while (end < line.size() && !IsBlank(line[end])) end++;
    std::string number = line.substr(start, end - start);
    char* stop = nullptr;
    // strtod sets errno on a range error but never clears it, so an old value would make a good
    // number fail. Below, *stop refuses 12s, and isfinite refuses inf and nan, which strtod
    // accepts.
    errno = 0;
    double seconds = strtod(number.c_str(), &stop);
    if (errno != 0 || *stop != '\0' || !std::isfinite(seconds)) {
        *reason = "expected a time in seconds, not '" + number + "'";
        return false;
    }
    if (seconds < 0.0) {
        *reason = "expected a time of 0 or more, not " + number;
        return false;
    }
    while (end < line.size() && IsBlank(line[end])) end++;
    mark->seconds = seconds;
    mark->label = line.substr(end);
    return true;
}

std::vector<Bookmark> ParseBookmarks(const std::string& text, std::vector<std::string>* problems)
{
    std::vector<Bookmark> marks;
    std::istringstream in(text);
    std::string line;
    // Comments and blank lines are counted too, so the number matches the line in an editor.
    for (int number = 1; std::getline(in, line); number++) {
        Bookmark mark;
        bool comment = false;
        std::string reason;
        if (!ParseLine(line, &mark, &comment, &reason))
            problems->push_back("line " + std::to_string(number) + ": " + reason);
        else if (!comment)
            marks.push_back(mark);
    }
    // Stable, so bookmarks at the same time keep their order in the file.
    std::stable_sort(marks.begin(), marks.end(),
                     [](const Bookmark& a, const Bookmark& b) { return a.seconds < b.seconds; });
    return marks;
}

bool LoadBookmarks(const std::string& path, std::vector<Bookmark>* marks, std::vector<std::string>* problems,
                   std::string* error)
{
    marks->clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT) return true;
        *error = "cannot read " + path + ": " + strerror(errno);
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    *marks = ParseBookmarks(text, problems);
    return true;
}

std::string FormatBookmark(const Bookmark& mark)
{
    char seconds[64];
    snprintf(seconds, sizeof seconds, "%.3f", mark.seconds);
    return mark.label.empty() ? std::string(seconds) : std::string(seconds) + " " + mark.label;
}

bool AppendBookmark(const std::string& path, const Bookmark& mark, std::string* error)
{
    // A last line without its line end would run into the new one.
    bool needs_newline = false;
    if (FILE* in = fopen(path.c_str(), "rb")) {
        // The seek fails on an empty file, so no line end is put before its first bookmark.
        if (fseek(in, -1, SEEK_END) == 0) needs_newline = fgetc(in) != '\n';
        fclose(in);
    }
    FILE* out = fopen(path.c_str(), "ab");
    if (!out) {
        *error = "cannot write " + path + ": " + strerror(errno);
        return false;
    }
    std::string line = (needs_newline ? "\n" : "") + FormatBookmark(mark) + "\n";
    bool ok = fwrite(line.data(), 1, line.size(), out) == line.size();
    // fclose stands first so that the file is closed even after a short write; its result counts
    // because buffered text may fail to be written only then.
    ok = fclose(out) == 0 && ok;
    if (!ok) *error = "cannot write " + path + ": " + strerror(errno);
    return ok;
}
