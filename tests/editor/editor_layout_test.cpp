// Where the editor's grid puts its frames and labels, per model: the parts level's columns by
// part role, the tracks level's columns and second rows, the track-name column
// and the window's size on a small screen.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "editor/editor_grid.h"
#include "state/program_state.h"

namespace qv {
namespace {

struct Roles {
    std::vector<int> mains, intros, fills, endings;
};

void SetRoles(const Roles& r) {
    for (PartRoleList* list : {&MainParts, &IntroParts, &FillParts, &EndingParts}) list->fill(kUnusedPart);
    const auto put = [](PartRoleList& list, const std::vector<int>& parts) {
        for (std::size_t k = 0; k < parts.size(); ++k) list[k + 1] = static_cast<std::uint8_t>(parts[k]);
    };
    put(MainParts, r.mains);
    put(IntroParts, r.intros);
    put(FillParts, r.fills);
    put(EndingParts, r.endings);
    PartRoleCounts = {static_cast<std::uint8_t>(r.mains.size()), static_cast<std::uint8_t>(r.intros.size()),
                      static_cast<std::uint8_t>(r.fills.size()), static_cast<std::uint8_t>(r.endings.size())};
}

EditorShape Shape(int model, int level, int parts, int chordGroups = 3, int tracksPerChord = 8, int offset = 0, int shown = 4) {
    EditorShape s;
    s.model = static_cast<std::uint8_t>(model);
    s.level = level;
    s.partCount = parts;
    s.chordGroups = chordGroups;
    s.tracksPerChord = tracksPerChord;
    s.partOffset = offset;
    s.shownParts = shown;
    return s;
}

// Column c of the parts level starts at 120 + c x (1965 + 120).
int Column(int left) { return (left - 120) / 2085; }

TEST(EditorLayout, PartsLevelColumnsFollowThePartRoles) {
    struct Part {
        int column, top, rows, shownRows;
    };
    struct Case {
        const char* name;
        int model, parts;
        Roles roles;
        std::vector<Part> expected;
    };
    // Three chord groups: a frame of three rows is 1355 high, of two 1100; 150 between frames.
    const Case cases[] = {
        {"Ketron X1: intros and endings of two groups stand beside the mains", 25, 14,
         {{0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9, 10}, {11, 12, 13}},
         {{0, 240, 3, 3}, {0, 1745, 3, 3}, {0, 3250, 3, 3}, {0, 4755, 3, 3},
          {1, 240, 2, 2}, {1, 1745, 2, 2}, {1, 3250, 2, 2},
          {2, 240, 3, 3}, {2, 1745, 3, 3}, {2, 3250, 3, 3}, {2, 4755, 3, 3},
          {3, 240, 2, 2}, {3, 1745, 2, 2}, {3, 3250, 2, 2}}},
        {"Korg: the third main opens a column, the endings go on below the intros", 12, 10,
         {{0, 1, 2, 3}, {6, 7}, {4, 5}, {8, 9}},
         {{0, 240, 3, 3}, {0, 1745, 3, 3}, {1, 240, 3, 3}, {1, 1745, 3, 3}, {2, 240, 3, 3}, {2, 1745, 3, 3},
          {3, 240, 2, 2}, {3, 1490, 2, 2}, {3, 2740, 2, 2}, {3, 3990, 2, 2}}},
        {"Kawai Z 1000: three mains a column, the intro below the sixth main, the ending below the sixth fill", 37, 14,
         {{0, 1, 2, 3, 4, 5}, {6}, {7, 8, 9, 10, 11, 12}, {13}},
         {{0, 240, 3, 1}, {0, 1745, 3, 1}, {0, 3250, 3, 1}, {1, 240, 3, 1}, {1, 1745, 3, 1}, {1, 3250, 3, 1},
          {1, 4750, 3, 3},
          {2, 240, 3, 1}, {2, 1745, 3, 1}, {2, 3250, 3, 1}, {3, 240, 3, 1}, {3, 1745, 3, 1}, {3, 3250, 3, 1},
          {3, 4750, 3, 3}}},
    };
    for (const Case& c : cases) {
        SetRoles(c.roles);
        const std::vector<PartFramePlace> places = Level1Layout(Shape(c.model, 1, c.parts), false);
        ASSERT_EQ(places.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < places.size(); ++i) {
            const Part& e = c.expected[i];
            EXPECT_EQ(Column(places[i].frame.left), e.column) << c.name << ", part " << i;
            EXPECT_EQ(places[i].frame.top, e.top) << c.name << ", part " << i;
            EXPECT_EQ(places[i].rows, e.rows) << c.name << ", part " << i;
            EXPECT_EQ(places[i].shownRows, e.shownRows) << c.name << ", part " << i;
            EXPECT_EQ(places[i].frame.height, e.rows * 255 + 590) << c.name << ", part " << i;
            EXPECT_TRUE(places[i].visible) << c.name << ", part " << i;
        }
    }
}

TEST(EditorLayout, PartsLevelSpecialFrames) {
    // Every Roland model, the E-600 too, shows the three chord groups of each part, intros
    // and endings among them: the style holds, plays and saves all three. The parts stand
    // alike: intros, mains, fills and endings each a column.
    SetRoles({{2, 3, 4, 5}, {0, 1}, {6, 7, 8, 9}, {10, 11}});
    const std::vector<PartFramePlace> g800 = Level1Layout(Shape(8, 1, 12), false);
    for (const int model : {6, 7, 8, 9, 10}) {
        const std::vector<PartFramePlace> roland = Level1Layout(Shape(model, 1, 12), false);
        ASSERT_EQ(roland.size(), 12u) << model;
        for (std::size_t i = 0; i < roland.size(); ++i) {
            EXPECT_EQ(roland[i].rows, 3) << model << ", part " << i;
            EXPECT_EQ(roland[i].shownRows, 3) << model << ", part " << i;
            EXPECT_EQ(roland[i].frame.left, g800[i].frame.left) << model << ", part " << i;
            EXPECT_EQ(roland[i].frame.top, g800[i].frame.top) << model << ", part " << i;
        }
        EXPECT_EQ(Column(roland[10].frame.left), 3) << model;
        EXPECT_EQ(roland[11].frame.top, roland[10].frame.Bottom() + 150) << model;
    }
    std::vector<PartFramePlace> p;
    // The Wersi Pegasus2 hides the frames of parts 5 and 7 only.
    SetRoles({{0, 1, 2, 3}, {4, 5}, {}, {6, 7}});
    p = Level1Layout(Shape(21, 1, 8), false);
    for (std::size_t i = 0; i < p.size(); ++i) EXPECT_EQ(p[i].visible, i != 5 && i != 7) << i;
    // Technics frames hold the part name: 255 taller, 90 apart; a small screen narrows them.
    SetRoles({{0, 1}, {}, {}, {}});
    p = Level1Layout(Shape(5, 1, 2), true);
    EXPECT_EQ(p[0].frame.height, 3 * 240 + 590 + 255);
    EXPECT_EQ(p[1].frame.top, p[0].frame.Bottom() + 90);
    EXPECT_EQ(p[0].frame.width, 1545);
    // A role list naming parts past the style's end moves nothing.
    SetRoles({{0, 1, 2, 3, 40}, {30}, {}, {}});
    p = Level1Layout(Shape(24, 1, 4), false);
    EXPECT_EQ(Column(p[3].frame.left), 0);
}

TEST(EditorLayout, TracksLevelColumns) {
    struct Case {
        const char* name;
        int model, offset, shown, lines, tpc;
        std::vector<int> groups;   // per column
        int tracksPerGroup, width;
    };
    SetRoles({{0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9, 10}, {11, 12, 13}});
    const Case cases[] = {
        {"Ketron mains", 25, 0, 4, 24, 8, {3, 3, 3, 3}, 8, 1965},
        {"Ketron intros hold two groups", 25, 4, 3, 16, 8, {2, 2, 2}, 8, 1965},
        {"SFF", 33, 0, 4, 16, 8, {1, 1, 1, 1}, 16, 1965},
        {"the Roland E-600's intros: three groups of eight tracks", 7, 0, 2, 24, 8, {3, 3}, 8, 1965},
        {"the Roland E-600's mains", 7, 2, 4, 24, 8, {3, 3, 3, 3}, 8, 1965},
        {"thirty rows: two sub-columns", 24, 0, 2, 30, 10, {3, 3}, 10, 2 * 1965},
        {"fifty rows: three", 24, 0, 1, 50, 10, {5}, 10, 3 * 1965},
    };
    for (const Case& c : cases) {
        const std::vector<TrackColumnPlace> columns =
            Level2Layout(Shape(c.model, 2, 14, c.lines / c.tpc, c.tpc, c.offset, c.shown), c.lines, false);
        ASSERT_EQ(columns.size(), c.groups.size()) << c.name;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i].groups, c.groups[i]) << c.name << ", column " << i;
            EXPECT_EQ(columns[i].tracksPerGroup, c.tracksPerGroup) << c.name;
            EXPECT_EQ(columns[i].frame.width, c.width) << c.name;
            EXPECT_EQ(columns[i].frame.top, 240) << c.name;
            if (i > 0) {
                EXPECT_EQ(columns[i].frame.left, columns[i - 1].frame.Right() + 120) << c.name;
            }
        }
    }
    // Every page of every Roland model has a row for each of the 24 tracks of a part, in
    // Basic and Advanced columns alike, intros and endings with their seventh group.
    SetRoles({{2, 3, 4, 5}, {0, 1}, {6, 7, 8, 9}, {10, 11}});
    for (const int model : {6, 7, 8, 9, 10})
        for (const int offset : {0, 2, 6, 10}) {
            const TrackPage page = TrackPageFor(static_cast<std::uint8_t>(model), 3, 8, offset, false);
            EXPECT_EQ(page.rows, 24) << model << ", page " << offset;
            const std::vector<TrackColumnPlace> columns = Level2Layout(Shape(model, 2, 12, 3, 8, offset, page.shownParts), page.rows, false);
            for (const TrackColumnPlace& c : columns) {
                EXPECT_EQ(c.lines, 24) << model << ", page " << offset;
                EXPECT_EQ(c.groups, 3) << model << ", page " << offset;
                EXPECT_EQ(c.tracksPerGroup, 8) << model << ", page " << offset;
            }
        }
}

// Every track row of a column, label and play button, empty or not, ends inside its frame
// on either screen; on the normal screen the frames keep their heights.
TEST(EditorLayout, TracksLevelRowsEndInsideTheirFrames) {
    struct Case {
        const char* name;
        int model, offset, shown, lines, chordGroups, tpc;
        int normalHeight;   // of the first column
    };
    const Case cases[] = {
        {"three groups of five", 24, 0, 4, 15, 3, 5, 4680},
        {"Technics, with the name field", 3, 0, 4, 15, 3, 5, 4935},
        {"Ketron mains", 25, 0, 4, 24, 3, 8, 6765},
        {"Ketron intros, two groups", 25, 4, 3, 16, 3, 8, 4935},
        {"SFF", 33, 0, 4, 16, 3, 8, 4935},
        {"the Roland E-600", 7, 2, 4, 24, 3, 8, 6765},
        {"the Roland E-600's intros", 7, 0, 2, 24, 3, 8, 6765},
        {"Kawai page of six", 37, 0, 6, 8, 3, 8, 2640},
        {"Kawai intro", 37, 6, 1, 24, 3, 8, 6765},
        {"Kawai CP", 38, 0, 6, 8, 3, 8, 2640},
    };
    for (const Case& c : cases) {
        if (c.model == 37 || c.model == 38) SetRoles({{0, 1, 2, 3, 4, 5}, {6}, {7, 8, 9, 10, 11, 12}, {13}});
        else if (c.model == 7) SetRoles({{2, 3, 4, 5}, {0, 1}, {6, 7, 8, 9}, {10, 11}});
        else SetRoles({{0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9, 10}, {11, 12, 13}});
        const EditorShape s = Shape(c.model, 2, 14, c.chordGroups, c.tpc, c.offset, c.shown);
        for (const bool small : {false, true}) {
            const std::vector<TrackColumnPlace> columns = Level2Layout(s, c.lines, small);
            ASSERT_FALSE(columns.empty()) << c.name;
            if (!small) {
                EXPECT_EQ(columns[0].frame.height, c.normalHeight) << c.name;
            }
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const TrackColumnPlace& column = columns[i];
                for (int g = 0; g < column.groups; ++g)
                    for (int t = 0; t < column.tracksPerGroup; ++t)
                        for (const bool enabled : {true, false}) {
                            const GridRect r = Level2Label(s, g, t, column.tracksPerGroup, enabled, small);
                            EXPECT_LE(r.Bottom(), column.frame.height)
                                << c.name << (small ? ", small screen" : "") << ", column " << i << " group " << g << " track " << t;
                            EXPECT_LE(r.Right() + 30 + 270, column.frame.width) << c.name;
                        }
            }
        }
    }
    // The second row of names of a Kawai page of six stays level with the second row of
    // columns, also where the small screen's frames grew to their rows.
    SetRoles({{0, 1, 2, 3, 4, 5}, {6}, {7, 8, 9, 10, 11, 12}, {13}});
    const EditorShape kawai = Shape(37, 2, 14, 3, 8, 0, 6);
    for (const bool small : {false, true}) {
        const std::vector<TrackColumnPlace> c = Level2Layout(kawai, 8, small);
        const std::vector<TrackNameLabel> names = TrackNameColumn(kawai, 8, small);
        ASSERT_EQ(c.size(), 6u);
        ASSERT_EQ(names.size(), 16u);
        for (int t = 0; t < 8; ++t)
            EXPECT_EQ(c[0].frame.top + names[static_cast<std::size_t>(t) + 8].top, c[3].frame.top + names[static_cast<std::size_t>(t)].top)
                << (small ? "small screen, " : "") << "row " << t;
    }
}

TEST(EditorLayout, KawaiPagesOfSixStandInTwoRowsWithTwoRowsOfNames) {
    SetRoles({{0, 1, 2, 3, 4, 5}, {6}, {7, 8, 9, 10, 11, 12}, {13}});
    for (int offset : {0, 7}) {
        const EditorShape s = Shape(37, 2, 14, 3, 8, offset, 6);
        const std::vector<TrackColumnPlace> c = Level2Layout(s, 8, false);
        ASSERT_EQ(c.size(), 6u);
        EXPECT_EQ(c[0].frame.height, 255 * 8 + 855 - 255) << offset;
        for (int i : {1, 2}) EXPECT_EQ(c[static_cast<std::size_t>(i)].frame.top, 240) << offset;
        for (int i : {3, 4, 5}) EXPECT_EQ(c[static_cast<std::size_t>(i)].frame.top, c[0].frame.Bottom() + 300) << offset;
        EXPECT_EQ(c[3].frame.left, c[0].frame.left) << offset;
        EXPECT_EQ(c[5].frame.left, c[2].frame.left) << offset;
        const std::vector<TrackNameLabel> names = TrackNameColumn(s, 8, false);
        ASSERT_EQ(names.size(), 16u) << offset;
        EXPECT_EQ(names[8].element, 8);
        EXPECT_EQ(names[9].top, names[1].top + 2940);
        // The second row of names stands level with the labels of the second row of columns.
        EXPECT_EQ(c[0].frame.top + names[8].top, c[3].frame.top + names[0].top);
    }
    // An intro page shows its part in one row, its names once.
    const EditorShape intro = Shape(37, 2, 14, 3, 8, 6, 1);
    EXPECT_EQ(TrackNameColumn(intro, 24, false).size(), 24u);
    EXPECT_EQ(TrackNameColumn(Shape(38, 2, 12, 3, 8, 0, 6), 8, false).size(), 8u);   // the CP's columns stand in one row
}

TEST(EditorLayout, TrackNamesAreLevelWithTheirRows) {
    SetRoles({{0, 1, 2, 3}, {4, 5}, {6, 7}, {8, 9}});
    // SFF rows are numbered; every row's name is 60 below its label.
    const EditorShape sff = Shape(33, 2, 10, 3, 8);
    const std::vector<TrackNameLabel> numbers = TrackNameColumn(sff, 16, false);
    ASSERT_EQ(numbers.size(), 16u);
    for (int t = 0; t < 16; ++t) {
        EXPECT_EQ(numbers[static_cast<std::size_t>(t)].caption, std::to_string(t + 1));
        EXPECT_EQ(numbers[static_cast<std::size_t>(t)].top, Level2Label(sff, 0, t, 16, true, false).top + 60);
    }
    // The E-600 names the eight tracks of each group, its fifth and sixth accompaniment too;
    // the ninth row is slot 8, the first of group 1.
    const EditorShape e600 = Shape(7, 2, 12, 3, 8);
    const std::vector<TrackNameLabel> rows = TrackNameColumn(e600, 24, false);
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows[6].caption, "ACC5");
    EXPECT_EQ(rows[7].caption, "ACC6");
    EXPECT_EQ(rows[8].element, 8);
    EXPECT_EQ(rows[8].top, Level2Label(e600, 1, 0, 8, true, false).top + 60);
    EXPECT_EQ(rows[8].caption, rows[0].caption);
    for (const TrackNameLabel& n : rows) EXPECT_LE(n.caption.size(), 4u);
    // Groups past the third go on in a second sub-column, at the top again.
    const EditorShape wide = Shape(24, 2, 11, 5, 6);
    EXPECT_EQ(Level2Label(wide, 3, 0, 6, true, false).left, 1965 + 90);
    EXPECT_EQ(Level2Label(wide, 3, 0, 6, true, false).top, Level2Label(wide, 0, 0, 6, true, false).top);
    // An empty track's label, without border, stands 15 lower.
    EXPECT_EQ(Level2Label(wide, 1, 2, 6, false, false).top, Level2Label(wide, 1, 2, 6, true, false).top + 15);
}

TEST(EditorLayout, TheWindowFitsTheRoomAndScrollsBeyond) {
    struct Case {
        PixelSize page, room;
        PixelSize expected;
    };
    const Case cases[] = {
        {{700, 500}, {1000, 700}, {700, 500}},     // fits
        {{700, 900}, {1000, 700}, {716, 700}},     // scrolls down: room for the bar
        {{1200, 500}, {1000, 700}, {1000, 516}},   // scrolls across
        {{1200, 900}, {1000, 700}, {1000, 700}},   // both
        {{995, 900}, {1000, 700}, {1000, 700}},    // the bar would not fit beside it
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditorWindowSize(c.page, c.room, 16), c.expected) << c.page.width << "x" << c.page.height;
}

}  // namespace
}  // namespace qv
