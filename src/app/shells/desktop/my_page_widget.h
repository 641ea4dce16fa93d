#pragma once
// MyPageWidgetState: the signed-in desktop page's state: the selected pane
// item and the date the page was set up, which the date notice shows.

#include <QDate>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lyra {

class MyPageWidgetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selectedPane READ selectedPane WRITE setSelectedPane NOTIFY selectedPaneChanged)
    Q_PROPERTY(QString pageDate READ pageDate CONSTANT)
    Q_PROPERTY(QString dateNoticeTitle READ dateNoticeTitle CONSTANT)
    Q_PROPERTY(QString dateNoticeText READ dateNoticeText CONSTANT)

public:
    explicit MyPageWidgetState(QObject *parent = nullptr);

    int selectedPane() const { return m_selectedPane; }
    void setSelectedPane(int pane);

    // Fixed when the state is made, so a page left open past midnight keeps it.
    QString pageDate() const { return m_pageDate; }
    QString dateNoticeTitle() const;
    QString dateNoticeText() const;

    // DD.MM.YYYY.
    static QString pageDateText(const QDate &date);

Q_SIGNALS:
    void selectedPaneChanged();

private:
    int m_selectedPane = 0;
    QString m_pageDate;
};

} // namespace lyra
