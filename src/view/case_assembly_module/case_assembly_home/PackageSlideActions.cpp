/*
 * Takes a slide's move or delete request through a chain of dialogs and turns the answers into
 * events on one EditPackageBloc. A move asks first, then fetches the package list and opens a
 * picker on it; a delete asks for the scope and then the kind, and ends in removeAs() or
 * isolate(). The dialog callbacks run long after the method that built them has returned, so they
 * hold copies of the details and the slide and a QPointer to this object. The beforeEdit hook runs
 * just before a removal or isolation event is added, but not before the package list is fetched.
 */
#include "view/case_assembly_module/case_assembly_home/PackageSlideActions.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "utils/Async.h"
#include "utils/Utils.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly/IsolateSlidesDialog.h"
#include "view/case_assembly_module/case_assembly_area/bloc/IsolationReasonsTemplateBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/EditPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageSlidesRules.h"
#include "view/widgets/DynamicActionDialog.h"
#include "view/widgets/SearchableSelectionPopup.h"
#include "view/widgets/bloc/CaseAssemblySelectionLink.h"

#include <QTimer>
#include <QWidget>

using namespace packageslides;

// The page is also the QObject parent, so this object is destroyed with it. The bloc is held by
// plain reference and has to outlive both.
PackageSlideActions::PackageSlideActions(QWidget* page, EditPackageBloc& edit,
                                         std::function<void()> beforeEdit)
    : QObject(page), m_page(page), m_edit(edit), m_beforeEdit(std::move(beforeEdit))
{
}

// Sends no move itself: "Yes" only requests the package list, and the picker built from the reply
// receives the details, the slide and the selection link to carry on with.
void PackageSlideActions::move(const SlidePackageDetailsModel& details, const PackageSlideModel& slide)
{
    if (!m_page)
        return;
    QPointer<PackageSlideActions> self(this);
    auto* ask = new DynamicActionDialog(
        OverlayDialog::hostWindow(m_page), QString(), kMoveQuestion,
        {{QStringLiteral("Yes"),
          [self, details, slide] {
              if (!self)
                  return;
              // The laboratory is taken from the package's first slide, not from the chosen one; a
              // package without slides falls back to the account id of the details.
              const qint64 lab = details.packageSlides.isEmpty() ? details.labAccountId
                                                                 : details.packageSlides.first().labAccountId;
              Utils::showCommonLoadingIndicator();
              // The handler has to disconnect itself, but its handle exists only once connect()
              // has returned, so both sides share it through this pointer.
              auto connection = std::make_shared<QMetaObject::Connection>();
              // Bound to the holder, not the page: the loader closes even when the page is gone.
              EditPackageBloc* edit = &self->m_edit;
              QPointer<QWidget> page = self->m_page;
              *connection =
                  connect(edit, &BlocBase::stateChanged, edit, [page, edit, connection, details, slide] {
                      const EditPackageState& state = edit->state();
                      const auto* loaded = std::get_if<EditPackagesListLoaded>(&state);
                      // Other states, such as a loading one, leave the connection waiting; only a
                      // loaded list or a failure ends it.
                      if (!loaded && !std::holds_alternative<EditPackageFailure>(state))
                          return;
                      // Disconnecting comes first, so a later list or failure state cannot open a
                      // second popup or close a loading indicator that another action has shown.
                      QObject::disconnect(*connection);
                      Utils::closeCommonLoadingIndicator();
                      if (!loaded)
                          return;
                      // Copied because the popup is built on a later turn of the event loop, when
                      // the bloc may already hold another state.
                      const QList<CaseAssemblyPackageModel> packages = loaded->packages;
                      if (!page)
                          return;
                      // The zero timer lets the stateChanged emission finish before the popup
                      // opens. With the page as context the call is dropped if the page is
                      // destroyed meanwhile, and the check inside also covers a page that is
                      // merely hidden.
                      QTimer::singleShot(0, page, [page, details, slide, packages] {
                          if (!page || !page->isVisible())
                              return;
                          auto options = SearchableSelectionPopup::packageMove(
                              details, slide, packages,
                              &CorvaLog::current().get<CaseAssemblySelectionLink>());
                          auto* popup =
                              new SearchableSelectionPopup(OverlayDialog::hostWindow(page), options);
                          popup->showRoute();
                      });
                  });
              // Added after the connection is made, so the reply cannot slip past the handler
              // however quickly it comes.
              self->m_edit.add(FetchPackagesListEvent{lab});
          }},
         {QStringLiteral("No"), {}}});
    ask->showRoute();
}

void PackageSlideActions::remove(const SlidePackageDetailsModel& details, const PackageSlideModel& slide)
{
    if (!m_page)
        return;
    QPointer<PackageSlideActions> self(this);
    // Both answers of the first dialog share this step: "This Slide" passes false, "All Slide"
    // passes true. The flag travels on to removeAs() but not to isolate().
    auto confirm = [self, details, slide](bool allSlide) {
        if (!self || !self->m_page)
            return;
        auto* second = new DynamicActionDialog(
            OverlayDialog::hostWindow(self->m_page), QString(), kDeleteConfirm,
            {{QStringLiteral("Mark as Digital"),
              [self, details, slide, allSlide] {
                  if (self)
                      self->removeAs(details, slide, allSlide, QStringLiteral("DigitalSlide"));
              }},
             {QStringLiteral("Remove From Package"),
              [self, details, slide, allSlide] {
                  if (self)
                      self->removeAs(details, slide, allSlide, QStringLiteral("RemoveSlides"));
              }},
             {QStringLiteral("Isolate"),
              [self, details, slide] {
                  if (self)
                      self->isolate(details, slide);
              }},
             {QStringLiteral("Cancel"), {}}});
        second->showRoute();
    };
    auto* first = new DynamicActionDialog(OverlayDialog::hostWindow(m_page), QString(), kDeleteQuestion,
                                          {{QStringLiteral("This Slide"), [confirm] { confirm(false); }},
                                           {QStringLiteral("All Slide"), [confirm] { confirm(true); }}});
    first->showRoute();
}

// Marking as digital and removing send the same "remove" action; only actionType, "DigitalSlide"
// or "RemoveSlides", tells them apart.
void PackageSlideActions::removeAs(const SlidePackageDetailsModel& details, const PackageSlideModel& slide,
                                   bool allSlide, const QString& actionType)
{
    if (m_beforeEdit)
        m_beforeEdit();
    EditPackageActionEvent event;
    event.packageId = details.packageId;
    event.packageNumber = details.packageNumber;
    event.caseId = slide.caseId;
    event.slideMaterialId = slide.slideMaterialId;
    event.action = QStringLiteral("remove");
    event.actionType = actionType;
    event.allSlide = allSlide;
    m_edit.add(event);
}

void PackageSlideActions::isolate(const SlidePackageDetailsModel& details, const PackageSlideModel& slide)
{
    QPointer<PackageSlideActions> self(this);
    // The coroutine lambda captures nothing and takes its data as parameters: parameters are
    // copied into the coroutine's frame, while captures would die with the temporary lambda at the
    // first wait.
    detach(
        [](QPointer<PackageSlideActions> self, SlidePackageDetailsModel details,
           PackageSlideModel slide) -> QCoro::Task<> {
            // The reason templates first, as the case screen asks for them.
            const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
            if (!self || !self->m_page)
                co_return;
            // Without a user only the request for the templates is skipped; the dialog still
            // opens.
            if (user)
                CorvaLog::current().get<IsolationReasonsTemplateBloc>().add(
                    GetIsolationReasonsTemplateEvent{QString::number(user->organizationId)});
            IsolateSlidesConfig config;
            config.slideGroups = isolationGroups(details.packageSlides, slide.caseId);
            // The callback is written before the dialog exists, so it gets a shared slot that is
            // filled when open() returns. The QPointer inside reads null once the dialog has been
            // destroyed.
            auto dialog = std::make_shared<QPointer<IsolateSlidesDialog>>();
            config.isolateCallback = [self, dialog, details, slide](QString reason) {
                if (*dialog)
                    (*dialog)->closeRoute();
                // The dialog is already closed at this point, so a blank reason ends the isolation
                // without an event.
                if (!self || reason.trimmed().isEmpty())
                    return;
                if (self->m_beforeEdit)
                    self->m_beforeEdit();
                EditPackageActionEvent event;
                event.packageId = details.packageId;
                event.packageNumber = details.packageNumber;
                event.caseId = slide.caseId;
                event.slideMaterialId = slide.slideMaterialId;
                event.action = QStringLiteral("remove");
                event.actionType = QStringLiteral("isolate");
                // Set whatever the scope answer was, in line with the dialog's groups, which are
                // built for the slide's case.
                event.allSlide = true;
                event.isolateReason = reason;
                event.newPackageId = details.packageId;
                self->m_edit.add(event);
            };
            *dialog = IsolateSlidesDialog::open(self->m_page, config);
        }(self, details, slide),
        QStringLiteral("Error opening the isolate dialog: "));
}

#include "moc_PackageSlideActions.cpp"
