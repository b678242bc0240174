#pragma once

// The badge counts of the open case, shared by every station's bottom bar.

#include "utils/Bloc.h"

#include <memory>
#include <variant>

class NavbarRepo;

// A case is open: its counts replace whatever the badges showed.
struct GetCaseAttributeCount {
    qint64 caseId = 0;
    bool operator==(const GetCaseAttributeCount&) const = default;
};
// Something of this case changed (an upload, a deletion, a QA save): its counts are read again,
// but only while it is still the case the badges show.
struct RefreshCaseAttributeCount {
    qint64 caseId = 0;
    bool operator==(const RefreshCaseAttributeCount&) const = default;
};
using NavbarEvent = std::variant<GetCaseAttributeCount, RefreshCaseAttributeCount, ResetBloc>;

struct NavbarInitial {
    bool operator==(const NavbarInitial&) const = default;
};
struct NavbarLoaded {
    qint64 qaCount = 0;
    qint64 flagCount = 0;
    qint64 attachmentCount = 0;
    bool operator==(const NavbarLoaded&) const = default;
};
using NavbarState = std::variant<NavbarInitial, NavbarLoaded>;

class NavbarBloc : public Bloc<NavbarBloc, NavbarState, NavbarEvent> {
    Q_OBJECT
public:
    explicit NavbarBloc(NavbarRepo& repo, QObject* parent = nullptr);
    // With a repository of its own, which it keeps.
    explicit NavbarBloc(std::unique_ptr<NavbarRepo> ownRepo, QObject* parent = nullptr);
    ~NavbarBloc() override;

    QCoro::Task<> on(GetCaseAttributeCount event);
    QCoro::Task<> on(RefreshCaseAttributeCount event);
    void on(ResetBloc event);

    // The case the badges show (0: none).
    qint64 caseId() const { return m_caseId; }

private:
    QCoro::Task<> fetch(qint64 caseId);

    std::unique_ptr<NavbarRepo> m_ownRepo;
    NavbarRepo& m_repo;
    qint64 m_caseId = 0;
};
