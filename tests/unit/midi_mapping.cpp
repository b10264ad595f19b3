// The track mapping file: fggets, field splitting, matching against the
// loaded track names, the log, bounds and the missing-file exit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "engine/timeline/ggets.h"
#include "engine/timeline/mapping.h"
#include "engine/timeline/timeline.h"
#include "tests/unit/midi_testing.h"

namespace {

// Checks how ParseMIDITimeline turns mapping text into rows and how fggets cuts a file into lines.
// SetUp copies the names below into the engine's global track table; Parse then writes a temporary
// file, runs the parser, and collects its log from standard output and its rows from the mapping_
// arrays. As those tables are global, a test that needs other tracks changes them before it calls
// Parse. The fggets test uses none of this.
const char* const TRACKS[] = {"lead", "drums", "lead", " lead", "bass"};

// SetUp runs before each test, so a changed track table does not reach the next one. Expected
// track numbers are indexes into TRACKS: "lead" stands at 0 and 2 to show that the first match
// wins, and " lead" at 3 to show that blanks count.
class MidiMapping : public testing::Test {
protected:
    void SetUp() override
    {
        // Clears names left by an earlier test, such as the 511-character one in row 5.
        memset(timeline_trackname, 0, sizeof timeline_trackname);
        for (int t = 0; t < 5; t++) strcpy(timeline_trackname[t], TRACKS[t]);
        timeline_trackcount = 5;
        mapping_count = 0;
    }

    // Parses a file of the given bytes; the log lines between the first and
    // the last, and the rows as "slot name type track".
    void Parse(const std::string& content, std::vector<std::string>* log, std::vector<std::string>* rows)
    {
        std::string path = MidiTempPath("mapping.txt");
        WriteBytes(path, Bytes(content.begin(), content.end()));
        testing::internal::CaptureStdout();
        ParseMIDITimeline(path.c_str());
        std::string out = testing::internal::GetCapturedStdout();
        log->clear();
        size_t start = 0;
        // Takes only lines that end in a line feed; text after the last one would be left out.
        for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
            log->push_back(out.substr(start, end - start));
        // The checks and removals below need a first and a last line. A failure here returns from
        // Parse only, and the calling test goes on.
        ASSERT_GE(log->size(), 2u);
        EXPECT_EQ(log->front(), "--- VORNAK ENGINE: ParseMIDITimeline(\"" + path + "\")");
        EXPECT_EQ(log->back(), "--- VORNAK ENGINE: ParseMIDITimeline() success");
        log->erase(log->begin());
        log->pop_back();
        rows->clear();
        for (int r = 0; r < mapping_count; r++)
            rows->push_back(std::to_string(mapping_paramnum[r]) + " " + mapping_trackname[r] + " " +
                            std::to_string(mapping_type[r]) + " " + std::to_string(mapping_tracknum[r]));
    }
};

TEST_F(MidiMapping, ParsesTheTableOfFiles)
{
    struct {
        const char* name;
        std::string content;
        std::vector<std::string> rows, log;
    } cases[] = {
        {"a trigger row; of two tracks with one name the first is taken", "4,lead,trig\n", {"4 lead 0 0"},
         {"MIDI track #0 (\"lead\") maps to shader param 4, type: trig"}},
        {"runs of commas count as one; fields after the third are ignored", ",,4,,,drums,,param,,extra,x\n",
         {"4 drums 1 1"}, {"MIDI track #1 (\"drums\") maps to shader param 4, type: param"}},
        {"blanks belong to the fields", "4, lead, trig\n", {"4  lead 0 3"},
         {"MIDI track #3 (\" lead\") maps to shader param 4, type: trig"}},
        {"only \"param\" makes a parameter row", "1,bass,Param\n2,bass,PARAM\n3,bass,param\n",
         {"1 bass 0 4", "2 bass 0 4", "3 bass 1 4"},
         {"MIDI track #4 (\"bass\") maps to shader param 1, type: trig",
          "MIDI track #4 (\"bass\") maps to shader param 2, type: trig",
          "MIDI track #4 (\"bass\") maps to shader param 3, type: param"}},
        {"a carriage return before the line feed; a last line without one", "2,drums,param\r\n3,drums,trig",
         {"2 drums 1 1", "3 drums 0 1"},
         {"MIDI track #1 (\"drums\") maps to shader param 2, type: param",
          "MIDI track #1 (\"drums\") maps to shader param 3, type: trig"}},
        {"rows that name no track are dropped", "5,nosuch,trig\n5,drumsdrums,trig\n5,Bass,trig\n6,bass,trig\n",
         {"6 bass 0 4"}, {"MIDI track #4 (\"bass\") maps to shader param 6, type: trig"}},
        {"slot numbers read like atoi", "x,bass,trig\n  -3,bass,trig\n+7z,bass,trig\n99999999999,bass,trig\n",
         {"0 bass 0 4", "-3 bass 0 4", "7 bass 0 4", std::to_string(INT_MAX) + " bass 0 4"},
         {"MIDI track #4 (\"bass\") maps to shader param 0, type: trig",
          "MIDI track #4 (\"bass\") maps to shader param -3, type: trig",
          "ParseMIDITimeline: shader param -3 does not exist (0-15), the row drives nothing",
          "MIDI track #4 (\"bass\") maps to shader param 7, type: trig",
          "MIDI track #4 (\"bass\") maps to shader param " + std::to_string(INT_MAX) + ", type: trig",
          "ParseMIDITimeline: shader param " + std::to_string(INT_MAX) +
              " does not exist (0-15), the row drives nothing"}},
        {"lines with fewer than three fields are skipped", "\n7,bass\n,,,\n\r\nbass\n8,bass,trig\n",
         {"8 bass 0 4"},
         {"ParseMIDITimeline: line 2 has fewer than three fields, skipped",
          "ParseMIDITimeline: line 5 has fewer than three fields, skipped",
          "MIDI track #4 (\"bass\") maps to shader param 8, type: trig"}},
        {"rows may share a track and a slot", "0,drums,trig\n0,drums,param\n", {"0 drums 0 1", "0 drums 1 1"},
         {"MIDI track #1 (\"drums\") maps to shader param 0, type: trig",
          "MIDI track #1 (\"drums\") maps to shader param 0, type: param"}},
        {"a name of 600 characters matches nothing", "1," + std::string(600, 'a') + ",trig\n", {}, {}},
        {"an empty file", "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log, rows;
        // SetUp does not run between cases, yet each expects its own rows alone, so the parser has
        // to start the table afresh on every call.
        Parse(c.content, &log, &rows);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(log, c.log);
    }
}

TEST_F(MidiMapping, AnEmptyTimelineDropsEveryRow)
{
    // The names stay in the table and only the count is zero, so this also shows that the search
    // goes by timeline_trackcount.
    timeline_trackcount = 0;
    std::vector<std::string> log, rows;
    Parse("0,lead,trig\n1,bass,param\n", &log, &rows);
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(log.empty());
}

TEST_F(MidiMapping, TheTableIsBounded)
{
    // A 511-character name fills its row exactly.
    std::string longName(511, 'n');
    // With its terminator the name takes 512 bytes. strcpy does not check the size, so a longer
    // name here would run into the next row.
    strcpy(timeline_trackname[5], longName.c_str());
    timeline_trackcount = 6;
    std::string content;
    // One row more than the table holds. The slots stay within 0 to 15, as any other would add log
    // lines and upset the count below.
    for (int i = 0; i < 1001; i++) content += std::to_string(i % 16) + "," + longName + ",trig\n";
    std::vector<std::string> log, rows;
    Parse(content, &log, &rows);
    EXPECT_EQ(mapping_count, 1000);
    EXPECT_EQ(mapping_trackname[999], longName);
    EXPECT_EQ(mapping_tracknum[999], 5);
    // 1000 lines for the rows kept and one for the overflow.
    ASSERT_EQ(log.size(), 1001u);
    EXPECT_EQ(log.back(), "ParseMIDITimeline: more than 1000 rows, the rest are left out");
}

TEST_F(MidiMapping, AMissingFileEndsTheProcessWithStatusOne)
{
    std::string path = MidiTempPath("no-mapping.txt");
    // The statement runs in a child process, so neither the exit nor the redirected output touches
    // this one. The expected text is a regular expression searched for in the child's standard
    // error.
    EXPECT_EXIT(
        {
            dup2(2, 1);  // the message goes to standard output: let the death test see it
            ParseMIDITimeline(path.c_str());
        },
        testing::ExitedWithCode(1),
        "ParseMIDITimeline error: MIDI mapping file \"" + path + "\" cannot be opened\n");
}

TEST(MidiGgets, ReadsLinesOfAnyLength)
{
    std::string longLine(100000, 'x');
    // The line feed is removed but a carriage return stays. An empty file has no lines, "\n" has
    // one empty line, and a line feed at the very end does not start another.
    struct {
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"abc\ndef", {"abc", "def"}},
        {"a\r\n\nb\n", {"a\r", "", "b"}},
        {longLine + "\nz\n", {longLine, "z"}},
    };
    for (const auto& c : cases) {
        std::string path = MidiTempPath("lines.txt");
        WriteBytes(path, Bytes(c.content.begin(), c.content.end()));
        FILE* f = fopen(path.c_str(), "r");
        ASSERT_NE(f, nullptr);
        std::vector<std::string> lines;
        char* line = nullptr;
        while (fggets(&line, f) == 0) {
            lines.push_back(line);
            // Each successful call hands over a buffer that the caller must free, here before the
            // next call overwrites the pointer.
            free(line);
        }
        EXPECT_EQ(line, nullptr);  // at the end: -1 and no buffer
        fclose(f);
        EXPECT_EQ(lines, c.lines) << c.content.substr(0, 20);
    }
}

}  // namespace
