#include "map/stores/store_format.h"

#include <QDesktopServices>
#include <QUrl>

#ifdef PANTRELO_HAVE_PHONENUMBER
#include <phonenumbers/phonenumberutil.h>
#endif

namespace pantrelo {

QString formatPhoneNumber(const QString& number) {
#ifdef PANTRELO_HAVE_PHONENUMBER
    using i18n::phonenumbers::PhoneNumber;
    using i18n::phonenumbers::PhoneNumberUtil;
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    PhoneNumber parsed;
    // "ZZ": no default region, so only numbers that name their country parse.
    if (util.Parse(number.toStdString(), "ZZ", &parsed) != PhoneNumberUtil::NO_PARSING_ERROR)
        return number;
    std::string region;
    util.GetRegionCodeForNumber(parsed, &region);
    if (region.empty() || region == "ZZ") return number;
    // Formatted for its own region: the national form a reader there expects.
    std::string formatted;
    util.FormatInOriginalFormat(parsed, region, &formatted);
    if (formatted.empty()) return number;
    return QString::fromStdString(formatted);
#else
    return number;
#endif
}

QString websiteLinkText(const QString& address) {
    const QUrl url(address);
    return url.scheme() + QStringLiteral("://") + url.host();
}

bool isOpenableWebsite(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QVariantList StoreFormat::getDetails(const QVariantMap& store) const {
    QVariantList rows;
    const auto row = [&rows](const char* title, const char* icon, const QString& value,
                             const char* kind) {
        rows.append(QVariantMap{{QStringLiteral("title"), QString::fromUtf8(title)},
                                {QStringLiteral("icon"), QString::fromUtf8(icon)},
                                {QStringLiteral("value"), value},
                                {QStringLiteral("kind"), QString::fromUtf8(kind)}});
    };
    const auto present = [&store](const char* key) {
        const QVariant v = store.value(QLatin1String(key));
        return v.isValid() && !v.isNull() && v.typeId() != QMetaType::Nullptr;
    };
    row("Nazwa", "letters", store.value(QStringLiteral("name")).toString(), "name");
    // One line per group of days, as the hours' reader writes them.
    const QStringList hours = store.value(QStringLiteral("openingHours")).toStringList();
    if (!hours.isEmpty())
        row("Godziny otwarcia", "schedule", hours.join(QLatin1Char('\n')), "hours");
    if (present("website"))
        row("Strona internetowa", "globe", store.value(QStringLiteral("website")).toString(),
            "website");
    if (present("phoneNumber"))
        row("Telefon", "phone",
            pantrelo::formatPhoneNumber(store.value(QStringLiteral("phoneNumber")).toString()),
            "phone");
    if (present("address"))
        row("Adres", "signpost", store.value(QStringLiteral("address")).toString(), "address");
    if (present("osmPage"))
        row("OpenStreetMap", "map", store.value(QStringLiteral("osmPage")).toString(), "osm");
    return rows;
}

bool StoreFormat::openWebsite(const QString& address) const {
    if (!pantrelo::isOpenableWebsite(address)) return false;
    return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

}  // namespace pantrelo
