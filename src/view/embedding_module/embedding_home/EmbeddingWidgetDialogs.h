#pragma once

// The embedding station's dialogs drawn with widgets over the application window: the shared
// re-embedding and override reason dialogs and the cassette picker. Installs itself as the current set while
// it lives.

#include "view/embedding_module/embedding_home/bloc/EmbeddingDialogs.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class EmbeddingWidgetDialogs final : public EmbeddingDialogs {
public:
    explicit EmbeddingWidgetDialogs(QWidget* window);
    ~EmbeddingWidgetDialogs() override;

    QCoro::Task<std::optional<std::pair<bool, QString>>> redoEmbeddingReason(QString labOrgId) override;
    QCoro::Task<std::pair<bool, QString>> overrideReason(OverrideReasonRequest request) override;
    // The cassette picker (EmbeddingCassetteDetailsPopUp unless replaced); without one the scan
    // that needs it ends with one console line.
    void openCassettePicker(CassettePickerRequest request) override;
    void setCassettePicker(std::function<void(CassettePickerRequest)> picker)
    {
        m_picker = std::move(picker);
    }

private:
    QPointer<QWidget> m_window;
    std::function<void(CassettePickerRequest)> m_picker;
};
