/*
 * Counts a converter's formats from its filter texts and joins filters.
 */
#include "platform/richview/office_converter.h"

namespace ru4 {

namespace {
// Each format is a description and pattern, so "a|*.a|b|*.b" has 3 bars and (3 + 1) / 2 = 2
// formats.
int pairs(const QString &filter) { return filter.isEmpty() ? 0 : static_cast<int>((filter.count(u'|') + 1) / 2); }
}  // namespace

int OfficeConverter::importFormatCount() const { return pairs(importFilter()); }
int OfficeConverter::exportFormatCount() const { return pairs(exportFilter()); }

QString appendFilter(const QString &own, const QString &extra) {
    return extra.isEmpty() ? own : own + u'|' + extra;
}

}  // namespace ru4
