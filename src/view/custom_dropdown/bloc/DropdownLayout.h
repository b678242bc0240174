#pragma once

// The geometry of the floating suggestion boxes, kept apart from the widgets so that every rule
// can be checked without a window. Coordinates are the window's, y growing downwards.

#include <limits>
#include <optional>

namespace dropdown {

enum class Direction { down, up };

inline constexpr double kGap = 5;                 // between field and box
inline constexpr double kMinPreferredHeight = 64; // least room for which the preferred side is kept
inline constexpr double kInitialMaxHeight = 300;
inline constexpr double kUnbounded = std::numeric_limits<double>::infinity();

struct WindowMetrics {
    double windowHeight = 0;
    double keyboardHeight = 0; // an on-screen keyboard's height; 0 on a desktop
    double safeTop = 0;
    double safeBottom = 0;
};

struct FieldGeometry {
    double top = 0;
    double height = 0;
};

// Where the box opens and how tall it may grow. upOffset is the vertical offset of an upward box
// relative to the field's top; it is refreshed every time the upward room is measured.
struct BoxOrientation {
    Direction direction = Direction::down;
    double maxHeight = kInitialMaxHeight;
    std::optional<double> upOffset;
    bool operator==(const BoxOrientation&) const = default;
};

double maxHeightDown(const WindowMetrics& window, const FieldGeometry& field);

struct UpRoom {
    double height;
    double upOffset;
};
UpRoom maxHeightUp(const WindowMetrics& window, const FieldGeometry& field);

// Keeps the preferred side when it has at least 64 of room (or flipping is off); otherwise takes
// the other side only when it is strictly roomier, else keeps what `previous` had.
BoxOrientation adjustOrientation(const WindowMetrics& window, const FieldGeometry& field, Direction preferred,
                                 bool flipWhenCramped, const BoxOrientation& previous);

// The box's width from the field's and the decoration's limits (0 / unbounded when not given).
double boxWidth(double fieldWidth, double minWidth, double maxWidth);

// The y of the box's top edge for a box `boxHeight` tall.
double boxTop(const BoxOrientation& orientation, const FieldGeometry& field, double boxHeight);

struct HeightLimits {
    double min = 0;
    double max = kUnbounded;
    bool operator==(const HeightLimits&) const = default;
};
// The box's height limits: the measured room, narrowed by the decoration's own limits.
HeightLimits boxHeightLimits(double roomMaxHeight, std::optional<double> decorationMin,
                             std::optional<double> decorationMax);

// The keyboard position in a list of `count` rows: -1 is the field. Down stops at the last row;
// Up from the first row goes back to the field and stays there.
int moveKeyboardPosition(int position, int count, bool down);

// The scroll offset that brings a row into view after a keyboard move: moving down shows the
// row's bottom edge, moving up its top edge, scrolling no further than needed.
double scrollOffsetForRow(bool down, double rowTop, double rowHeight, double offset, double viewportHeight);

// The search field's floating list, measured once when it is made.
inline constexpr double kSearchRowHeight = 48;
inline constexpr double kSearchAssumedMaxHeight = 300;
inline constexpr double kSearchListGap = 4;
inline constexpr double kSearchMinRoomBelow = 200;

struct SearchListPlacement {
    bool up = false;
    double assumedHeight = 0;
    double top = 0; // y of the list's top edge
    bool operator==(const SearchListPlacement&) const = default;
};
SearchListPlacement searchListPlacement(double windowHeight, double fieldTop, double fieldHeight,
                                        int itemCount);

} // namespace dropdown
