#pragma once

// The receiving screen's work area: the columns of the receiving layout (facility list, sample
// types, receipts), the load of the package, the error panel and the completion of a finish.

#include "data/models/AccountCaseTypeConfig.h"
#include "utils/ReplyBinding.h"

#include <QWidget>
#include <optional>

class QFrame;
class QStackedWidget;
class ReceivingAreaBloc;

class ReceivingAreaView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCompleted = QStringLiteral("Receiving Completed for package ");

    ReceivingAreaView(const AccountCaseTypeConfig& config, const QString& trackingNumber,
                      const QString& courier, QStackedWidget* stack);
    ~ReceivingAreaView() override;

private:
    void buildWidgets();
    void loadPackageDetails();
    void render();

    AccountCaseTypeConfig m_config;
    QString m_trackingNumber;
    QString m_courier;
    ReceivingAreaBloc& m_area;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_row = nullptr;
    QWidget* m_error = nullptr;
    QWidget* m_blank = nullptr;
    QFrame* m_second = nullptr;
    bool m_completed = false;
    std::optional<BoundReply> m_load; // this screen's load of its package
};
