/*
 * Keeps the one process-wide pointer through which the embedding flows reach their dialogs, with a
 * fallback set that logs a console line and answers as closed, so current() can return a reference
 * at any time.
 */
#include "view/embedding_module/embedding_home/bloc/EmbeddingDialogs.h"

#include "utils/Console.h"

namespace {

class ClosedDialogs final : public EmbeddingDialogs {
public:
    QCoro::Task<std::optional<std::pair<bool, QString>>> redoEmbeddingReason(QString) override
    {
        Console::line(QStringLiteral("No re-embedding reason dialog is installed"));
        co_return std::nullopt;
    }
    QCoro::Task<std::pair<bool, QString>> overrideReason(OverrideReasonRequest) override
    {
        Console::line(QStringLiteral("No override reason dialog is installed"));
        co_return std::pair<bool, QString>{false, QString()};
    }
    void openCassettePicker(CassettePickerRequest) override
    {
        Console::line(QStringLiteral("No cassette picker is installed"));
    }
};

// Not owned: whoever installs a set must clear or replace it before destroying it, or current()
// would return a dangling reference.
EmbeddingDialogs* g_current = nullptr;

} // namespace

EmbeddingDialogs& EmbeddingDialogs::current()
{
    static ClosedDialogs closed;
    return g_current ? *g_current : closed;
}

void EmbeddingDialogs::setCurrent(EmbeddingDialogs* dialogs)
{
    g_current = dialogs;
}
