#pragma once

#include <QString>
#include <functional>

// One button of the dynamic action dialog: its caption and what runs once the dialog has closed.
struct DialogActionModel {
    QString label;
    std::function<void()> onAction;
};
