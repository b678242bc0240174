#pragma once

#include <QCoroTask>

// The stores every screen relies on, prepared in order before the first screen: the local store
// folder, the bulk-scan record adapter, the box key and entry-key secret, an empty encrypted
// bulk-scan box, then the preferences. A failure stops start-up with its error.
namespace StartUp {
QCoro::Task<> prepareStores();
}
