#pragma once

// The HTML area of the gross-description editor as the form sees it. The area itself lives in a
// library of its own, loaded the first time an editor needs it: loading Qt's web engine creates
// an OpenGL context, which the login and the other five stations should not pay for.

#include "view/grossing_module/grossing_area/bloc/GrossDescriptionPage.h"

#include <QString>
#include <functional>

class QWidget;

class GrossDescriptionWebSurface : public GrossDescriptionPage {
public:
    virtual QWidget* widget() = 0;

    // Page to host, after the area's checks.
    std::function<void(const QString& html, const QString& text)> onInput;
    std::function<void(const QString& html, const QString& text)> onLabelsApplied;
    // The page shows what it was given, cleaned.
    std::function<void(const QString& html, const QString& text)> onLoaded;
    // The page cannot be shown: it did not load, or its process ended. Called once.
    std::function<void(const QString& code, const QString& message)> onFailed;
};

namespace descriptionweb {

// The exported maker of the area library.
inline constexpr const char* kFactorySymbol = "quorvex_create_description_web";
using Factory = GrossDescriptionWebSurface* (*)(QWidget* parent);

// A new area owned by `parent`; null (and one console line, once) when the library cannot load.
GrossDescriptionWebSurface* create(QWidget* parent);
// Why the library could not load; empty while it could.
QString loadError();
// Tests stand in for the library (a null factory: it cannot load); nothing restores the real one.
void setFactory(Factory factory, const QString& error);

} // namespace descriptionweb
