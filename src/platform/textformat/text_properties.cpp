/*
 * Converts a paragraph's tab stops and first-line indent between the editor's own stored
 * properties and the QTextBlockFormat fields Qt lays out with. Tab stops are kept as a string
 * property in points from the text area's left edge, and are mirrored into Qt tab positions in
 * document units counted from the first line's start. Because setTabStops reads the left margin
 * and text indent through tabOrigin, it must run again after any change to the indents. tabStops
 * reads the stored string back and falls back to Qt's own positions only when the property is
 * absent.
 */
#include "platform/textformat/text_properties.h"

#include <QStringList>
#include <QTextOption>
#include <algorithm>

namespace ru4::text {

// Stored form: "position:alignment:leader" entries separated by ';', positions in points.
QList<TabStop> tabStops(const QTextBlockFormat &format) {
    QList<TabStop> stops;
    // The stored property takes precedence over Qt's tab positions whenever it is present, even
    // when its string is empty.
    if (format.hasProperty(TabStopsProperty)) {
        const QString stored = format.stringProperty(TabStopsProperty);
        for (const QString &entry : stored.split(u';', Qt::SkipEmptyParts)) {
            const QStringList parts = entry.split(u':');
            // A malformed entry is skipped on its own rather than failing the whole list; the
            // accepted ranges match the TabAlignment and TabLeader enumerators.
            if (parts.size() != 3)
                continue;
            bool ok1 = false, ok2 = false, ok3 = false;
            TabStop stop;
            stop.position = parts[0].toDouble(&ok1);
            const int align = parts[1].toInt(&ok2);
            const int leader = parts[2].toInt(&ok3);
            if (!ok1 || !ok2 || !ok3 || align < 0 || align > 4 || leader < 0 || leader > 5)
                continue;
            stop.alignment = static_cast<TabAlignment>(align);
            stop.leader = static_cast<TabLeader>(leader);
            stops.append(stop);
        }
    } else {
        // Qt's positions are in document units and carry no leader, so they are converted to
        // points as they stand and get TabLeader::None.
        for (const QTextOption::Tab &tab : format.tabPositions()) {
            TabStop stop;
            stop.position = unitsToPoints(tab.position);
            switch (tab.type) {
            case QTextOption::RightTab: stop.alignment = TabAlignment::Right; break;
            case QTextOption::CenterTab: stop.alignment = TabAlignment::Center; break;
            case QTextOption::DelimiterTab: stop.alignment = TabAlignment::Decimal; break;
            // Left tabs and any other type become left stops.
            default: stop.alignment = TabAlignment::Left; break;
            }
            stops.append(stop);
        }
    }
    // The sort is stable, so stops at equal positions keep their stored order.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const TabStop &a, const TabStop &b) { return a.position < b.position; });
    return stops;
}

double firstLineIndent(const QTextBlockFormat &format, bool listed) {
    // For a listed paragraph the property wins, because setFirstLineIndent keeps textIndent at 0
    // there. An unlisted paragraph, or a listed one without the property, reads textIndent.
    if (listed && format.hasProperty(ListFirstIndentProperty))
        return format.doubleProperty(ListFirstIndentProperty);
    return format.textIndent();
}

void setFirstLineIndent(QTextBlockFormat &format, double units, bool listed) {
    // A zero indent on a listed paragraph stores no property, so firstLineIndent falls back to
    // textIndent, which is 0 as well.
    if (listed && units != 0) {
        format.setProperty(ListFirstIndentProperty, units);
        format.setTextIndent(0);
    } else {
        format.clearProperty(ListFirstIndentProperty);
        format.setTextIndent(units);
    }
}

// Example: a left margin of 40 units and a text indent of -20 give an origin of 20 units from the
// text area's edge.
double tabOrigin(const QTextBlockFormat &format) { return format.leftMargin() + format.textIndent(); }

void setTabStops(QTextBlockFormat &format, QList<TabStop> stops) {
    // Sorting before truncating keeps the leftmost stops; 40 stops leave the 32 with the smallest
    // positions.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const TabStop &a, const TabStop &b) { return a.position < b.position; });
    if (stops.size() > kMaxTabStops)
        stops.resize(kMaxTabStops);
    if (stops.isEmpty()) {
        // Qt counts from the first line's start, which a negative indent puts left of the left
        // indent; -textIndent from there is the left indent, so a textIndent of -18 gives a tab at
        // 18.
        if (format.textIndent() < 0) {
            // No stops of its own, but the hanging first line still stops at the left indent.
            format.setProperty(TabStopsProperty, QString());
            format.setTabPositions({QTextOption::Tab(-format.textIndent(), QTextOption::LeftTab)});
        } else {
            // With no stops and no hanging indent both properties are cleared, so tabStops finds
            // nothing either way.
            format.clearProperty(TabStopsProperty);
            format.clearProperty(QTextFormat::TabPositions);
        }
        return;
    }
    const double origin = tabOrigin(format);
    QStringList stored;
    QList<QTextOption::Tab> tabs;
    // Only a hanging first line (negative text indent) needs the extra stop at the left indent;
    // otherwise it counts as already placed.
    bool hangingStopPlaced = format.textIndent() >= 0;
    for (const TabStop &s : stops) {
        // Every stop goes into the stored string, bar stops and unreachable ones included, so
        // tabStops returns them all; only the Qt mirror drops some.
        stored << QStringLiteral("%1:%2:%3")
                      .arg(s.position)
                      .arg(static_cast<int>(s.alignment))
                      .arg(static_cast<int>(s.leader));
        QTextOption::Tab tab;
        // Example: a stop at 72 pt is 96 units; with an origin of 20 (left margin 40, text indent
        // -20) Qt gets a tab at 76.
        tab.position = pointsToUnits(s.position) - origin;
        switch (s.alignment) {
        case TabAlignment::Left: tab.type = QTextOption::LeftTab; break;
        case TabAlignment::Center: tab.type = QTextOption::CenterTab; break;
        case TabAlignment::Right: tab.type = QTextOption::RightTab; break;
        case TabAlignment::Decimal:
            tab.type = QTextOption::DelimiterTab;
            tab.delimiter = QLatin1Char('.');
            break;
        // This continue applies to the loop around the switch, so a bar stop gets no Qt tab.
        case TabAlignment::Bar: continue;
        }
        if (tab.position <= 0)
            continue;  // left of where the line starts: never reached
        // The hanging stop goes in before the first stop at or beyond the left indent, and a stop
        // exactly at the left indent stands in for it. With a text indent of -18, tabs at 10 and
        // 30 become 10, 18, 30.
        if (!hangingStopPlaced && tab.position >= -format.textIndent()) {
            if (tab.position > -format.textIndent())
                tabs.append(QTextOption::Tab(-format.textIndent(), QTextOption::LeftTab));
            hangingStopPlaced = true;
        }
        tabs.append(tab);
    }
    // When no laid-out stop reaches the left indent, the hanging stop goes last, which keeps the
    // tabs in ascending order.
    if (!hangingStopPlaced)
        tabs.append(QTextOption::Tab(-format.textIndent(), QTextOption::LeftTab));
    format.setProperty(TabStopsProperty, stored.join(u';'));
    format.setTabPositions(tabs);
}

}  // namespace ru4::text
