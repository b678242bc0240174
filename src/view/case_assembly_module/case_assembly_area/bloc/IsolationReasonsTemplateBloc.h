#pragma once

// The organisation's isolation reason templates for the isolate dialog; one for the whole run,
// reloaded at each opening.

#include "data/models/OrganizationCommentsModel.h"
#include "utils/Bloc.h"

#include <QList>
#include <QString>
#include <variant>

class GrossingAreaRepo;

struct GetIsolationReasonsTemplateEvent {
    QString organizationId;
};
using IsolationReasonsTemplateEvent = std::variant<GetIsolationReasonsTemplateEvent>;

struct IsolationReasonsTemplateInitial {
    bool operator==(const IsolationReasonsTemplateInitial&) const = default;
};
struct IsolationReasonsTemplateLoading {
    bool operator==(const IsolationReasonsTemplateLoading&) const = default;
};
struct IsolationReasonsTemplateLoaded {
    QList<OrganizationCommentsModel> templates;
    bool operator==(const IsolationReasonsTemplateLoaded& other) const;
};
struct IsolationReasonsTemplateError {
    static inline const QString kMessage = QStringLiteral("Failed to load isolation reasons template data");
    QString message = kMessage;
    bool operator==(const IsolationReasonsTemplateError&) const = default;
};
using IsolationReasonsTemplateState =
    std::variant<IsolationReasonsTemplateInitial, IsolationReasonsTemplateLoading,
                 IsolationReasonsTemplateLoaded, IsolationReasonsTemplateError>;

class IsolationReasonsTemplateBloc : public Bloc<IsolationReasonsTemplateBloc, IsolationReasonsTemplateState,
                                                 IsolationReasonsTemplateEvent> {
    Q_OBJECT
public:
    explicit IsolationReasonsTemplateBloc(GrossingAreaRepo& repo, QObject* parent = nullptr);

    QCoro::Task<> on(GetIsolationReasonsTemplateEvent event);

    // The templates to show: the loaded list, else none.
    QList<OrganizationCommentsModel> templates() const;
    bool isLoading() const { return std::holds_alternative<IsolationReasonsTemplateLoading>(state()); }

private:
    GrossingAreaRepo& m_repo;
    quint64 m_request = 0;
};
