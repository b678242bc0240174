#pragma once

#include <QString>
#include <functional>

// One button of the action choice dialog.
struct DialogActionModel {
    QString label;
    std::function<void()> onTap;
};
