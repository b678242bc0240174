#include "utils/PendingImage.h"

#include "utils/Bloc.h"
#include "utils/TempFolder.h"

#include <QObject>
#include <memory>

PendingImage::~PendingImage() = default;

void PendingImage::set(const QString& path, bool owned)
{
    if (m_path && *m_path != path && m_owned)
        Utils::deleteOwnFile(*m_path);
    m_path = path;
    m_owned = owned;
}

void PendingImage::discard()
{
    if (m_path && m_owned)
        Utils::deleteOwnFile(*m_path);
    m_path.reset();
    m_owned = false;
}

bool PendingImage::uploaded(const QString& path)
{
    if (!m_path || *m_path != path)
        return false;
    discard();
    return true;
}

void PendingImage::discardWhen(BlocBase& uploader, std::function<bool()> ended)
{
    if (!m_path)
        return;
    const QString path = *m_path;
    const bool owned = m_owned;
    m_path.reset();
    m_owned = false;
    if (!owned)
        return;
    if (ended()) {
        Utils::deleteOwnFile(path);
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    // The watched state holder lives as long as the application, so the clean-up always runs.
    *connection = QObject::connect(&uploader, &BlocBase::stateChanged, &uploader, [connection, path, ended] {
        if (!ended())
            return;
        QObject::disconnect(*connection);
        Utils::deleteOwnFile(path);
    });
}
