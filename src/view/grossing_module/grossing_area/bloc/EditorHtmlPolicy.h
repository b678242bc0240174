#pragma once

// The gross-description editor page's rules for HTML, kept once more on this side: whatever the
// page sends is held to them before it is saved, so a page that misbehaved cannot store markup
// that runs or loads when the description is shown elsewhere.

#include <QString>

namespace EditorHtmlPolicy {

// The HTML without the elements the page drops (script, iframe, object, style, form, …, with
// their content), without event-handler and "srcdoc" attributes, and without script or data
// addresses in address attributes. Comments and declarations go too; the rest is kept as it was.
QString clean(const QString& html);

} // namespace EditorHtmlPolicy
