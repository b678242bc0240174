#pragma once

#include <QCoroTask>

// The stores every screen relies on, prepared in order before the first screen: the local store
// folder, the bulk-scan record adapter, the box key and entry-key secret, an empty encrypted
// bulk-scan box, then the preferences. A failure stops start-up with its error.
namespace StartUp {
QCoro::Task<> prepareStores();

// Once the event loop has ended, before the window goes: the audio devices are let go (a
// recorder overlay on the window stops its recording through them as it goes), and the private
// temporary folder is emptied, so an exit whose sign-out ran past its limit leaves no opened
// document or recording behind either.
void afterEventLoop();
} // namespace StartUp
