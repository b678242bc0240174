#include "view/custom_dropdown/bloc/DropdownLayout.h"

#include <algorithm>
#include <cmath>

namespace dropdown {

double maxHeightDown(const WindowMetrics& window, const FieldGeometry& field)
{
    const double bottomPadding = window.keyboardHeight == 0 ? window.safeBottom : 0;
    return window.windowHeight - window.keyboardHeight - bottomPadding - field.height - field.top - 2 * kGap;
}

UpRoom maxHeightUp(const WindowMetrics& window, const FieldGeometry& field)
{
    const double keyboardEdge = window.windowHeight - window.keyboardHeight;
    if (field.top > keyboardEdge) // the field sits behind the keyboard
        return {keyboardEdge - window.safeTop - 2 * kGap, keyboardEdge - field.top - kGap};
    return {field.top - window.safeTop - 2 * kGap, -kGap};
}

BoxOrientation adjustOrientation(const WindowMetrics& window, const FieldGeometry& field, Direction preferred,
                                 bool flipWhenCramped, const BoxOrientation& previous)
{
    BoxOrientation out = previous;
    auto room = [&](Direction d) {
        if (d == Direction::down)
            return maxHeightDown(window, field);
        const UpRoom up = maxHeightUp(window, field);
        out.upOffset = up.upOffset;
        return up.height;
    };

    const double preferredRoom = room(preferred);
    if (preferredRoom >= kMinPreferredHeight || !flipWhenCramped) {
        out.direction = preferred;
        out.maxHeight = preferredRoom;
    } else {
        const Direction other = preferred == Direction::down ? Direction::up : Direction::down;
        const double otherRoom = room(other);
        if (otherRoom > preferredRoom) {
            out.direction = other;
            out.maxHeight = otherRoom;
        }
    }
    out.maxHeight = std::max(0.0, out.maxHeight);
    return out;
}

double boxWidth(double fieldWidth, double minWidth, double maxWidth)
{
    const bool finiteMax = std::isfinite(maxWidth);
    if (minWidth != 0 && finiteMax)
        return (minWidth + maxWidth) / 2;
    if (minWidth != 0 && fieldWidth < minWidth)
        return minWidth;
    if (finiteMax && fieldWidth > maxWidth)
        return maxWidth;
    return fieldWidth;
}

double boxTop(const BoxOrientation& orientation, const FieldGeometry& field, double boxHeight)
{
    if (orientation.direction == Direction::down)
        return field.top + field.height + kGap;
    return field.top + orientation.upOffset.value_or(-kGap) - boxHeight;
}

HeightLimits boxHeightLimits(double roomMaxHeight, std::optional<double> decorationMin,
                             std::optional<double> decorationMax)
{
    if (!decorationMin && !decorationMax)
        return {0, roomMaxHeight};
    const double max = std::min(decorationMax.value_or(kUnbounded), roomMaxHeight);
    return {std::min(decorationMin.value_or(0), max), max};
}

int moveKeyboardPosition(int position, int count, bool down)
{
    if (down)
        return position < count - 1 ? position + 1 : position;
    return position >= 0 ? position - 1 : position;
}

double scrollOffsetForRow(bool down, double rowTop, double rowHeight, double offset, double viewportHeight)
{
    if (down) {
        if (offset > rowTop)
            offset = rowTop;
        if (rowTop + rowHeight > offset + viewportHeight)
            offset = rowTop + rowHeight - viewportHeight;
    } else {
        if (rowTop > offset + viewportHeight)
            offset = rowTop - viewportHeight + rowHeight;
        if (rowTop < offset)
            offset = rowTop;
    }
    return std::max(0.0, offset);
}

SearchListPlacement searchListPlacement(double windowHeight, double fieldTop, double fieldHeight,
                                        int itemCount)
{
    SearchListPlacement out;
    const double freeBelow = windowHeight - fieldTop - fieldHeight;
    out.up = freeBelow < kSearchMinRoomBelow && fieldTop > freeBelow;
    out.assumedHeight = std::min(itemCount * kSearchRowHeight, kSearchAssumedMaxHeight);
    out.top =
        out.up ? fieldTop - (out.assumedHeight + kSearchListGap) : fieldTop + fieldHeight + kSearchListGap;
    return out;
}

} // namespace dropdown
