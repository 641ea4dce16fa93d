/*
 * Holds the desktop page's selected pane and a date text computed once at construction, which the
 * date notice shows.
 */
#include "shells/desktop/my_page_widget.h"

namespace lyra {

MyPageWidgetState::MyPageWidgetState(QObject *parent)
    : QObject(parent)
    , m_pageDate(pageDateText(QDate::currentDate()))
{
}

void MyPageWidgetState::setSelectedPane(int pane)
{
    if (m_selectedPane == pane)
        return;
    m_selectedPane = pane;
    Q_EMIT selectedPaneChanged();
}

QString MyPageWidgetState::dateNoticeTitle() const
{
    return QStringLiteral("База оборудования");
}

QString MyPageWidgetState::dateNoticeText() const
{
    return QStringLiteral("Дата версии загруженной базы: ") + m_pageDate;
}

QString MyPageWidgetState::pageDateText(const QDate &date)
{
    // Pads day and month to two digits with '0': day 5 and month 3 become 05 and 03, followed by
    // the full year.
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

} // namespace lyra
