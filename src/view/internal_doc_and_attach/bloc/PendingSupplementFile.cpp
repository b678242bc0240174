#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"

#include "utils/FileUtils.h"

PendingSupplementFile& PendingSupplementFile::instance()
{
    static PendingSupplementFile pending;
    return pending;
}

void PendingSupplementFile::setPending(const QString& path, bool fromCamera)
{
    if (m_path && *m_path != path && m_fromCamera)
        Utils::deleteFileWithPath(*m_path);
    m_path = path;
    m_fromCamera = fromCamera;
    emit changed();
}

void PendingSupplementFile::discard()
{
    if (!m_path)
        return;
    if (m_fromCamera)
        Utils::deleteFileWithPath(*m_path);
    clear();
}

bool PendingSupplementFile::uploaded(const QString& path)
{
    if (!m_path || *m_path != path)
        return false;
    discard();
    return true;
}

void PendingSupplementFile::clear()
{
    m_path.reset();
    m_fromCamera = false;
    emit changed();
}
