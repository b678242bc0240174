#pragma once

// The slide actions of the package details page: move a case's slides to another package (the
// open packages first, then the picker and the assignment), and delete (this slide or the whole
// case, then mark as digital, remove from the package or isolate). Every change goes to
// EditPackageBloc.

#include "data/models/SlidePackageModels.h"

#include <QObject>
#include <QPointer>
#include <functional>

class EditPackageBloc;
class QWidget;

class PackageSlideActions : public QObject {
    Q_OBJECT
public:
    // `beforeEdit` runs as an edit is sent: the page stops waiting for a mark as sent.
    PackageSlideActions(QWidget* page, EditPackageBloc& edit, std::function<void()> beforeEdit);

    void move(const SlidePackageDetailsModel& details, const PackageSlideModel& slide);
    void remove(const SlidePackageDetailsModel& details, const PackageSlideModel& slide);

private:
    void removeAs(const SlidePackageDetailsModel& details, const PackageSlideModel& slide, bool allSlide,
                  const QString& actionType);
    void isolate(const SlidePackageDetailsModel& details, const PackageSlideModel& slide);

    QPointer<QWidget> m_page;
    EditPackageBloc& m_edit;
    std::function<void()> m_beforeEdit;
};
