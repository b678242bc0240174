#pragma once

#include "data/models/CaseMaterialInfoModel.h"
#include "data/models/MicrotomySlideModels.h"
#include "data/models/VerificationModels.h"

#include <QList>
#include <memory>
#include <optional>
#include <variant>

// The printable materials are lists that their sender and the print popups share: a popup
// replaces entries inside them in place, and the sender, holding the same list, sees the change.
using SharedJars = std::shared_ptr<QList<VerificationJarInformation>>;
using SharedCassettes = std::shared_ptr<QList<CaseMaterialInfoModel>>;
using SharedSlides = std::shared_ptr<QList<SlideModel>>;

template <class T> std::shared_ptr<QList<T>> sharedList(QList<T> list = {})
{
    return std::make_shared<QList<T>>(std::move(list));
}

struct PrintingInitial {
    bool operator==(const PrintingInitial&) const = default;
};

// The materials of the last case a station loaded. States compare by the lists they hold (not
// their contents) and by a revision that every load and selection advances, so each one reaches
// the popups.
struct PrintingLoaded {
    SharedJars jars = sharedList<VerificationJarInformation>();
    SharedCassettes cassettes = sharedList<CaseMaterialInfoModel>();
    SharedSlides slides = sharedList<SlideModel>();
    quint64 revision = 0;

    // Replaces only the jars; an absent list keeps the current one.
    PrintingLoaded copyWith(const std::optional<SharedJars>& newJars) const
    {
        PrintingLoaded next = *this;
        if (newJars)
            next.jars = *newJars;
        return next;
    }

    bool operator==(const PrintingLoaded&) const = default;
};

using PrintingState = std::variant<PrintingInitial, PrintingLoaded>;
