#pragma once

// The badge counts of the open case, shared by every station's bottom bar.

#include "utils/Bloc.h"

#include <memory>
#include <variant>

class NavbarRepo;

struct GetCaseAttributeCount {
    qint64 caseId = 0;
    bool operator==(const GetCaseAttributeCount&) const = default;
};
using NavbarEvent = std::variant<GetCaseAttributeCount>;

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

private:
    std::unique_ptr<NavbarRepo> m_ownRepo;
    NavbarRepo& m_repo;
    // Counts are shown only for the latest request, which names the case now open: a late
    // reply for a case left behind never reaches the badges.
    quint64 m_latestRequest = 0;
};
