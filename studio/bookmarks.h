// The studio's bookmarks: moments of the show the maker marks, kept in a
// plain text file beside the data (data/bookmarks.txt) that can be edited by
// hand and committed:
//
//     # lines starting with '#' and blank lines are comments
//     186.2 the shield stamps
//     190.125
//
// Each line is a time in seconds of music, then, after blanks, an optional
// label to the end of the line.
#pragma once

#include <string>
#include <vector>

struct Bookmark {
    double seconds;
    std::string label;
};

// The bookmarks of a file's text, in time order. A line that is not a
// bookmark is skipped, with "line N: expected a time in seconds, not 'x'"
// (or "... a time of 0 or more") in *problems.
std::vector<Bookmark> ParseBookmarks(const std::string& text, std::vector<std::string>* problems);

// Reads the file; a missing file holds no bookmarks and no problems. False,
// with the reason in *error, when it exists and cannot be read.
bool LoadBookmarks(const std::string& path, std::vector<Bookmark>* marks, std::vector<std::string>* problems,
                   std::string* error);

// Adds one line for the bookmark to the end of the file (created if
// missing), leaving every line the maker wrote as it is. False, with the
// reason in *error, when it cannot be written.
bool AppendBookmark(const std::string& path, const Bookmark& mark, std::string* error);

// The line AppendBookmark writes: "190.125" or "190.125 label".
std::string FormatBookmark(const Bookmark& mark);
