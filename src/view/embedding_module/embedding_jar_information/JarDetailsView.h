#pragma once

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/CaseMaterialInfoModel.h"
#include "data/models/FormFieldSetting.h"
#include "data/models/SpecimenInfoModel.h"
#include "view/embedding_module/embedding_jar_information/bloc/JarInformationBloc.h"
#include "view/embedding_module/embedding_jar_information/bloc/JarInformationViewService.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class JarDetailsView;
class QToolButton;
class QScrollArea;

// Turns the pages of the open jar details panel; the stations' previous and next buttons call it.
class JarPageController : public QObject {
    Q_OBJECT
public:
    static constexpr int kTurnMs = 300;

    // True while a panel is shown.
    bool hasClients() const { return !m_view.isNull(); }
    int page() const;
    void nextPage();
    void previousPage();
    void jumpToPage(int page);

private:
    friend class JarDetailsView;
    QPointer<JarDetailsView> m_view;
};

// One jar of the open case at a time, read-only, laid out from the case-type configuration; the
// user pages through the case's jars. Drives the app-wide JarInformationBloc.
class JarDetailsView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<AccountCaseTypeConfig> config;
        qint64 caseId = 0;
        qint64 labAccountId = 0;
        qint64 labOrgId = 0;
        qint64 jarSequence = 1; // the jar shown first
        bool shorttoLongDimensionsFormat = false;
        QString caseType;
    };

    explicit JarDetailsView(Options options, QWidget* parent = nullptr);
    ~JarDetailsView() override;

    // The one controller of the panel on screen.
    static JarPageController& pageController();
    // A station's round arrow over the panel that turns it to the previous or next jar; hidden
    // until the station shows it.
    static QToolButton* jarArrow(QWidget* parent, const QString& objectName, bool next);
    // The arrows' pictures, for a home to draw while it waits.
    static void drawArrowsAhead();

    int currentPage() const { return m_page; }
    int jarCount() const { return m_jarCount; }

    // A page change, by dragging or by the stations' buttons: fetches the page's jar.
    void onPageChanged(int page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render();
    QWidget* buildPage(const JarInformationLoadedState& jar);
    QWidget* buildItem(const FormFieldSetting& field, const JarInformationLoadedState& jar, QWidget* parent);
    QWidget* headingAndValue(const FormFieldSetting& field, const SpecimenInfoModel& specimen,
                             QWidget* parent);
    QWidget* fragmentsBlock(const FormFieldSetting& field, const SpecimenInfoModel& specimen,
                            QWidget* parent);
    QWidget* cassetteBlock(const FormFieldSetting& field, const JarInformationLoadedState& jar,
                           QWidget* parent);
    void openCassette(const FormFieldSetting& cardField, const SpecimenInfoModel& specimen,
                      const CaseMaterialInfoModel& cassette);
    void setContent(QWidget* content);

    Options m_options;
    JarInformationBloc& m_bloc;
    JarInformationViewService::JarDetailsLayout m_layout;
    int m_page = 0;
    int m_jarCount = 0;
    QString m_stationName;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_pageViewport; // the page that hears drags
    int m_dragStartX = -1;
    int m_turnDirection = 0; // +1 after a turn to the next page, -1 to the previous one
};
