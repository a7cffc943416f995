// A page's fingerprint, and what a page that answers 200 may still say: not found, parked or for
// sale, or no longer what the person saw. Pages that merely look alike stay what they are.
#include "memory/pagefingerprint.h"
#include "memory/pagesigns.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Words of a plausible English page, drawn from a fixed seed so that every run sees the same pages.
QString prose(quint32 seed, int words)
{
    static const QStringList vocabulary = QStringLiteral(
        "the a of and to in is for on with as by this that from at are be it or an was which can your "
        "page site list address browser window engine check search result help guide install release "
        "version update network server client request answer memory database table index record file "
        "folder user person system program library module function class object method value option "
        "setting theme colour font image picture video sound music film book story article news sport "
        "weather city river mountain garden house kitchen recipe bread cheese coffee tea market price "
        "shop order basket delivery account login password email message friend family school course "
        "lesson teacher student science history language number time year month week day morning night")
                                                  .split(QLatin1Char(' '));
    QRandomGenerator random(seed);
    QStringList out;
    for (int i = 0; i < words; ++i)
        out.append(vocabulary.at(random.bounded(int(vocabulary.size()))));
    return out.join(QLatin1Char(' '));
}

// The same header and menu on every page of a site.
const QString siteChrome = QStringLiteral(
    "Example Kitchen Home Recipes Bread Cheese Coffee Shop Basket Account Login Search About us Contact "
    "Newsletter Follow us Privacy Terms Cookies Copyright 2026 Example Kitchen Ltd");

QString replaceWord(QString text, int nth, const QString &with)
{
    QStringList words = text.split(QLatin1Char(' '));
    words[nth] = with;
    return words.join(QLatin1Char(' '));
}

PageSignTables testTables()
{
    PageSignTables tables;
    tables.addNotFoundTable(QStringLiteral("# comment\n404\nerror 404\nnot found\npage not found\n"
                                           "Oops! That page can\u2019t be found.\nseite nicht gefunden\n"
                                           "\u30da\u30fc\u30b8\u304c\u898b\u3064\u304b\u308a\u307e\u305b\u3093\n"));
    tables.addParkedTable(QStringLiteral("# comment\nhost sedoparking.com Sedo\nhost HugeDomains.com HugeDomains\n"
                                         "phrase This domain may be for sale\nphrase diese Domain steht zum Verkauf\n"));
    tables.addPlaceholderTable(QStringLiteral("# comment\npage default nginx\ntitle Welcome to nginx!\n"
                                              "text the nginx web server is successfully installed\n\n"
                                              "page default Apache upstream\nheading It works!\nonly it works\n"
                                              "page suspended cPanel\ntitle Account Suspended\ntext this account has been suspended\n"
                                              "page empty-folder listings\ntitle Index of /\n"
                                              "only index of name last modified size description parent directory apache debian\n"));
    return tables;
}

} // namespace

class TestPageFingerprint : public QObject {
    Q_OBJECT
private slots:
    void words_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("punctuation and case") << "Hello, World!  HELLO" << QStringList{"hello", "world", "hello"};
        QTest::newRow("apostrophes") << QStringLiteral("can't can\u2019t") << QStringList{"cant", "cant"};
        QTest::newRow("numbers change daily") << "Updated 2026-11-03, 1,234 views" << QStringList{"updated", "#", "#", "#", "#", "#", "views"};
        QTest::newRow("digits inside a word") << "mp3 player" << QStringList{"mp#", "player"};
        QTest::newRow("case folding") << QStringLiteral("STRASSE Stra\u00dfe") << QStringList{"strasse", "strasse"};
        QTest::newRow("Chinese characters stand alone") << QStringLiteral("\u9875\u9762 ok") << QStringList{"\u9875", "\u9762", "ok"};
        QTest::newRow("accents stay") << QStringLiteral("caf\u00e9 cafe\u0301") << QStringList{QStringLiteral("caf\u00e9"), QStringLiteral("cafe\u0301")};
        QTest::newRow("emoji is no word") << QStringLiteral("a \U0001F600 b") << QStringList{"a", "b"};
        QTest::newRow("nothing") << " \t\n--" << QStringList{};
    }
    void words()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QCOMPARE(fingerprintWords(text), words);
    }

    void fingerprintIsTheSameInEveryVersion()
    {
        // Fingerprints are kept in the page memory for years: a change here makes every page look changed.
        QCOMPARE(pageFingerprint(QStringLiteral("Qt 6 documentation"), QStringLiteral("Qt is a cross-platform framework")),
                 Q_UINT64_C(413821031619249455));
        QCOMPARE(pageFingerprint(QString(), QString()), Q_UINT64_C(0));
        QCOMPARE(pageFingerprint(QStringLiteral("  "), QStringLiteral("!?")), Q_UINT64_C(0));
        QVERIFY(pageFingerprint(QStringLiteral("x"), QString()) != 0);
    }

    void alike_data()
    {
        QTest::addColumn<QString>("title1");
        QTest::addColumn<QString>("text1");
        QTest::addColumn<QString>("title2");
        QTest::addColumn<QString>("text2");
        QTest::addColumn<bool>("alike");
        const QString article = prose(1, 300);
        QTest::newRow("the same page") << "Bread" << article << "Bread" << article << true;
        QTest::newRow("one word changed") << "Bread" << article << "Bread" << replaceWord(article, 150, "sourdough") << true;
        QTest::newRow("three words changed")
            << "Bread" << article << "Bread"
            << replaceWord(replaceWord(replaceWord(article, 20, "rye"), 120, "oven"), 250, "flour") << true;
        QTest::newRow("a sentence added") << "Bread" << article << "Bread" << article + " " + prose(2, 12) << true;
        QTest::newRow("date and counter changed") << "Bread" << article + " updated 2026-11-03, 120 views" << "Bread"
                                                  << article + " updated 2026-12-09, 9,455 views" << true;
        QTest::newRow("a short page, one word changed")
            << "Contact" << QStringLiteral("Write to us at the address below or call us in the morning") << "Contact"
            << QStringLiteral("Write to us at the address below or call us in the evening") << true;
        QTest::newRow("another article") << "Bread" << article << "Cheese" << prose(3, 300) << false;
        QTest::newRow("same header and menu, other content")
            << "Bread | Example Kitchen" << siteChrome + " " + prose(4, 150) + " " + siteChrome
            << "Cheese | Example Kitchen" << siteChrome + " " + prose(5, 150) + " " + siteChrome << false;
        QTest::newRow("same header and menu, short other content")
            << "Bread | Example Kitchen" << siteChrome + " " + prose(6, 60) << "Coffee | Example Kitchen"
            << siteChrome + " " + prose(7, 60) << false;
        QTest::newRow("a shop's not-found page for two paths")
            << "Page not found | Example Kitchen"
            << siteChrome + " Sorry, we could not find /recipes/old-bread.html. Try the search or go back home. " + siteChrome
            << "Page not found | Example Kitchen"
            << siteChrome + " Sorry, we could not find /x7qk2m9d0a. Try the search or go back home. " + siteChrome << true;
        QTest::newRow("documentation now parked")
            << "Qt 6 documentation" << prose(8, 400) << "This domain may be for sale"
            << QStringLiteral("example.com This domain may be for sale Related searches Buy this domain") << false;
        QTest::newRow("nothing to compare") << "" << "" << "" << "" << false;
    }
    void alike()
    {
        QFETCH(QString, title1);
        QFETCH(QString, text1);
        QFETCH(QString, title2);
        QFETCH(QString, text2);
        QFETCH(bool, alike);
        const quint64 a = pageFingerprint(title1, text1);
        const quint64 b = pageFingerprint(title2, text2);
        qInfo("distance %d", fingerprintDistance(a, b));
        QCOMPARE(fingerprintsAlike(a, b), alike);
        QCOMPARE(fingerprintsAlike(b, a), alike);
    }

    void saysNotFound_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("notFound");
        QTest::newRow("a shop's title") << "Page not found | Example Shop" << "" << true;
        QTest::newRow("the site's name first") << "Example Shop - Page Not Found" << "" << true;
        QTest::newRow("the number alone") << "404" << "" << true;
        QTest::newRow("number and words") << "404: This page could not be found" << "" << true;
        QTest::newRow("in brackets") << "Error 404 (Not Found)!!1" << "" << true;
        QTest::newRow("apostrophe and punctuation")
            << QStringLiteral("Oops! That page can't be found. \u2013 My Blog") << "" << true;
        QTest::newRow("only the heading says it") << "Example Shop" << "Page not found" << true;
        QTest::newRow("German") << QStringLiteral("Seite nicht gefunden \u2013 Beispiel GmbH") << "" << true;
        QTest::newRow("Japanese") << QStringLiteral("\u30da\u30fc\u30b8\u304c\u898b\u3064\u304b\u308a\u307e\u305b\u3093") << ""
                                  << true;
        QTest::newRow("a real page about 404s") << "404 errors explained" << "404 errors explained" << false;
        QTest::newRow("404 inside a longer title") << "How we fixed our 404 page | Blog" << "" << false;
        QTest::newRow("found, but not 'not found'") << "Found: the lost city" << "" << false;
        QTest::newRow("not found inside a sentence") << "Why some pages are not found by search engines" << "" << false;
        QTest::newRow("an ordinary page") << "Bread recipes | Example Kitchen" << "Bread" << false;
        QTest::newRow("nothing") << "" << "" << false;
    }
    void saysNotFound()
    {
        QFETCH(QString, title);
        QFETCH(QString, heading);
        QFETCH(bool, notFound);
        QCOMPARE(::saysNotFound(title, heading, testTables()), notFound);
    }

    void parked_data()
    {
        QTest::addColumn<QString>("finalAddress");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parked");
        QTest::addColumn<QString>("service");
        QTest::newRow("a parking service") << "https://sedoparking.com/search?d=example.org" << "example.org" << "" << true
                                           << "Sedo";
        QTest::newRow("a subdomain of a sale service") << "https://www.hugedomains.com/domain_profile.cfm?d=example.org"
                                                       << "" << "" << true << "HugeDomains";
        QTest::newRow("a host that only ends alike") << "https://notsedoparking.com/" << "Hello" << "" << false << "";
        QTest::newRow("the title says it") << "http://example.org/" << "example.org - This domain may be for sale!" << ""
                                           << true << "";
        QTest::newRow("a short page says it") << "http://example.org/" << "example.org"
                                              << "example.org Diese Domain steht zum Verkauf. Jetzt anfragen." << true << "";
        QTest::newRow("a long article quotes it")
            << "http://blog.example/" << "What parked pages look like"
            << prose(9, 300) + " pages that say this domain may be for sale " + prose(10, 300) << false << "";
        QTest::newRow("the words apart") << "http://example.org/" << "This domain, may I say, be for sale?" << "" << false
                                         << "";
        QTest::newRow("an ordinary page") << "https://example.org/bread" << "Bread" << prose(11, 50) << false << "";
    }
    void parked()
    {
        QFETCH(QString, finalAddress);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, parked);
        QFETCH(QString, service);
        const ParkedSign sign = parkedSign(QUrl(finalAddress), title, QString(), text, testTables());
        QCOMPARE(sign.parked, parked);
        QCOMPARE(sign.service, service);
    }

    void reasons()
    {
        QCOMPARE(notFoundReason(), QStringLiteral("the page says it is not found (the server answers 200)"));
        ParkedSign sign{true, QStringLiteral("Sedo")};
        QCOMPARE(parkedReason(sign), QStringLiteral("the domain is parked or for sale (at Sedo)"));
        sign.service.clear();
        QCOMPARE(parkedReason(sign), QStringLiteral("the domain is parked or for sale"));
    }

    void placeholder_data()
    {
        QTest::addColumn<QString>("finalAddress");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind"); // -1: none
        const QString nginxText = QStringLiteral(
            "Welcome to nginx! If you see this page, the nginx web server is successfully installed and working. Further "
            "configuration is required. For online documentation and support please refer to nginx.org.");
        const int none = -1;
        using K = PlaceholderPage::Kind;
        QTest::newRow("nginx's page") << "http://club.example/" << "Welcome to nginx!" << "Welcome to nginx!" << nginxText
                                      << int(K::ServerDefault);
        QTest::newRow("nginx's page, the title in other case") << "http://club.example/" << "welcome to NGINX" << "" << nginxText
                                                              << int(K::ServerDefault);
        QTest::newRow("the title without the text") << "http://club.example/" << "Welcome to nginx!" << "" << prose(20, 40)
                                                    << none;
        QTest::newRow("a post titled otherwise quoting the text")
            << "http://blog.example/nginx" << "Replacing the Welcome to nginx! page" << "" << nginxText << none;
        QTest::newRow("the title and text inside a long article")
            << "http://blog.example/nginx" << "Welcome to nginx!" << "" << prose(21, 600) + nginxText + prose(22, 600) << none;
        QTest::newRow("a heading alone") << "http://club.example/" << "" << "It works!" << "It works!" << int(K::ServerDefault);
        QTest::newRow("that heading on a page of its own") << "http://club.example/" << "" << "It works!"
                                                          << "It works! Our new bakery opens on Monday." << none;
        QTest::newRow("a suspended account") << "http://club.example/x" << "Account Suspended" << "Account Suspended"
                                             << "Account Suspended This Account has been suspended. Contact your hosting provider."
                                             << int(K::Suspended);
        QTest::newRow("an empty listing, nginx") << "http://club.example/" << "Index of /" << "Index of /" << "Index of / ../"
                                                 << int(K::EmptyFolder);
        QTest::newRow("an empty listing, Apache's signature")
            << "http://club.example/" << "Index of /" << "Index of /"
            << "Index of / Name Last modified Size Description Apache/2.4.57 (Debian) Server at www.club.example Port 80"
            << int(K::EmptyFolder);
        QTest::newRow("a listing with a file") << "http://club.example/" << "Index of /" << "Index of /"
                                               << "Index of / ../ minutes.pdf 03-Feb-2024 10:12 48213" << none;
        QTest::newRow("a listing of /pub/") << "http://club.example/pub/" << "Index of /pub/" << "Index of /pub/"
                                            << "Index of /pub/ ../" << none;
        QTest::newRow("an ordinary page") << "http://club.example/" << "Club news" << "Club news" << prose(23, 80) << none;
    }
    void placeholder()
    {
        QFETCH(QString, finalAddress);
        QFETCH(QString, title);
        QFETCH(QString, heading);
        QFETCH(QString, text);
        QFETCH(int, kind);
        const auto found = placeholderSign(QUrl(finalAddress), title, heading, text, testTables());
        QCOMPARE(found ? int(*found) : -1, kind);
        if (found)
            QVERIFY(isPlaceholderReason(placeholderReason(*found)));
    }

    void changedFromWhatWasSeen_data()
    {
        QTest::addColumn<QString>("wasAddress");
        QTest::addColumn<QString>("wasTitle");
        QTest::addColumn<QString>("wasText");
        QTest::addColumn<QString>("nowAddress");
        QTest::addColumn<QString>("nowTitle");
        QTest::addColumn<QString>("nowText");
        QTest::addColumn<QString>("change"); // the text, empty when not changed
        QTest::addColumn<bool>("standsIn"); // the page now stands in for any page (a placeholder)
        const QString docs = prose(12, 300);
        const QString sale = QStringLiteral("example.com This domain may be for sale Related searches");
        QTest::newRow("everything changed") << "https://doc.qt.io/qt-6/" << "Qt 6 documentation" << docs
                                            << "https://parked.example/lander" << "This domain may be for sale" << sale
                                            << "was 'Qt 6 documentation', 2026-11-03; now 'This domain may be for sale'" << false;
        QTest::newRow("same host") << "https://doc.qt.io/qt-6/" << "Qt 6 documentation" << docs << "https://doc.qt.io/lander"
                                   << "This domain may be for sale" << sale << "" << false;
        QTest::newRow("same host but for www") << "https://www.example.org/a" << "A" << docs << "https://example.org/b"
                                               << "B" << sale << "" << false;
        QTest::newRow("moved to a new host, same page")
            << "https://old.example/docs" << "Qt 6 documentation" << docs << "https://new.example/docs"
            << "Qt 6 documentation | New home" << replaceWord(docs, 10, "moved") << "" << false;
        QTest::newRow("retitled on a new host, text alike")
            << "https://old.example/docs" << "Qt 6 documentation" << docs << "https://new.example/docs" << "Qt 6 manual"
            << replaceWord(docs, 10, "moved") << "" << false;
        QTest::newRow("title differs only in case and spaces")
            << "https://a.example/" << "Qt 6  Documentation" << docs << "https://b.example/" << "qt 6 documentation" << sale
            << "" << false;
        QTest::newRow("no fingerprint kept then") << "https://doc.qt.io/" << "Qt 6 documentation" << "<none>" << "https://parked.example/"
                                           << "This domain may be for sale" << sale << "" << false;
        QTest::newRow("no title then: the address is shown")
            << "https://doc.qt.io/qt-6/" << "" << docs << "https://parked.example/" << "For sale" << sale
            << "was 'https://doc.qt.io/qt-6/', 2026-11-03; now 'For sale'" << false;
        // The site gone from its own server: the host stays.
        const QString nginx = QStringLiteral("Welcome to nginx! If you see this page, the nginx web server is successfully installed");
        QTest::newRow("same host, now the server's default page")
            << "http://club.example/" << "Rowing club" << docs << "http://club.example/" << "Welcome to nginx!" << nginx
            << "was 'Rowing club', 2026-11-03; now 'Welcome to nginx!'" << true;
        QTest::newRow("same host, the same title on a placeholder") << "http://club.example/" << "Welcome to nginx!" << docs
                                                                   << "http://club.example/" << "Welcome to nginx!" << nginx
                                                                   << "" << true;
        QTest::newRow("same host, a new page that is no placeholder") << "http://club.example/" << "Rowing club" << docs
                                                                     << "http://club.example/" << "Welcome to nginx!" << nginx
                                                                     << "" << false;
    }

    void changedFromWhatWasSeen()
    {
        QFETCH(QString, wasAddress);
        QFETCH(QString, wasTitle);
        QFETCH(QString, wasText);
        QFETCH(QString, nowAddress);
        QFETCH(QString, nowTitle);
        QFETCH(QString, nowText);
        QFETCH(QString, change);
        QFETCH(bool, standsIn);
        const quint64 wasFingerprint = wasText == QLatin1String("<none>") ? 0 : pageFingerprint(wasTitle, wasText);
        const SeenPage was{wasTitle, wasAddress, wasFingerprint,
                           QDateTime(QDate(2026, 11, 3), QTime(12, 0), QTimeZone::systemTimeZone())};
        const SeenPage now{nowTitle, nowAddress, pageFingerprint(nowTitle, nowText), QDateTime::currentDateTime(), standsIn};
        const PageChange result = compareWithSeen(was, now);
        QCOMPARE(result.changed, !change.isEmpty());
        QCOMPARE(result.text, change);
    }

    void tablesTellWhatTheyCannotRead()
    {
        PageSignTables tables;
        QStringList unread;
        tables.addParkedTable(QStringLiteral("# a comment\n\nhost .Example.NET  Example Parking\nhost\nphrase   \n"
                                             "domain for sale\r\nphrase Buy this domain\r\n"),
                              &unread);
        QCOMPARE(tables.parkingServices.size(), 1);
        QCOMPARE(tables.parkingServices.first().host, QStringLiteral("example.net"));
        QCOMPARE(tables.parkingServices.first().name, QStringLiteral("Example Parking"));
        QCOMPARE(tables.parkedPhrases, QStringList{QStringLiteral("buy this domain")});
        QCOMPARE(unread, (QStringList{QStringLiteral("line 4: host"), QStringLiteral("line 5: phrase"),
                                      QStringLiteral("line 6: domain for sale")}));
        unread.clear();
        tables.addPlaceholderTable(QStringLiteral("title before a page\npage default nginx\nTITLE Welcome to nginx!\n"
                                                  "page closed Somebody\npage suspended nothing to know it by\ntext suspended\n"
                                                  "page placeholder Plesk\ntitle Domain Default page\nwords this page\n"),
                                   &unread);
        QCOMPARE(tables.placeholderPages.size(), 2);
        QCOMPARE(tables.placeholderPages.first().titles, QStringList{QStringLiteral("welcome to nginx")});
        QCOMPARE(tables.placeholderPages.first().name, QStringLiteral("nginx"));
        QCOMPARE(tables.placeholderPages.last().kind, PlaceholderPage::Kind::Placeholder);
        QCOMPARE(unread, (QStringList{QStringLiteral("line 1: title before a page"), QStringLiteral("line 4: page closed Somebody"),
                                      QStringLiteral("line 5: a page with no title or heading"),
                                      QStringLiteral("line 9: words this page")}));

        // A table that is not there leaves the others in use, and says so.
        QTemporaryDir dir;
        for (const char *name : {"not-found.txt", "parked.txt"}) {
            QFile file(dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name[0] == 'n' ? "page not found\n" : "phrase buy this domain\n");
        }
        PageSignTables loaded;
        QString problem;
        QVERIFY(!loaded.load(dir.filePath(QStringLiteral("not-found.txt")), dir.filePath(QStringLiteral("parked.txt")),
                             dir.filePath(QStringLiteral("placeholders.txt")), &problem));
        QVERIFY2(problem.startsWith(dir.filePath(QStringLiteral("placeholders.txt")) + QStringLiteral(" cannot be read")),
                 qPrintable(problem));
        QCOMPARE(loaded.notFoundPhrases, QStringList{QStringLiteral("page not found")});
        QCOMPARE(loaded.parkedPhrases, QStringList{QStringLiteral("buy this domain")});
    }

    void shippedTablesAreReadWhole()
    {
        QString problem;
        const PageSignTables &tables = PageSignTables::shipped(&problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(tables.notFoundPhrases.contains(QStringLiteral("page not found")));
        QVERIFY(tables.notFoundPhrases.contains(normalisedPhrase(QStringLiteral("Seite nicht gefunden"))));
        QVERIFY(tables.parkedPhrases.contains(QStringLiteral("this domain may be for sale")));
        QVERIFY(tables.parkingServices.size() >= 10);
        for (const ParkingService &s : tables.parkingServices)
            QVERIFY2(s.host.contains(QLatin1Char('.')) && !s.name.isEmpty(), qPrintable(s.host));
        // The pages that merely look alike stay alive with the shipped tables too.
        QVERIFY(!::saysNotFound(QStringLiteral("404 errors explained"), QStringLiteral("404 errors explained"), tables));
        QVERIFY(::saysNotFound(QStringLiteral("Page not found | Example Shop"), QString(), tables));
        QVERIFY(parkedSign(QUrl(QStringLiteral("https://www.sedo.com/search/details/?domain=example.org")), QString(),
                           QString(), QString(), tables)
                    .parked);
        QVERIFY(tables.placeholderPages.size() >= 10);
        for (const PlaceholderPage &page : tables.placeholderPages)
            QVERIFY2(!page.name.isEmpty(), qPrintable(page.titles.join(QLatin1Char(','))));
        QCOMPARE(placeholderSign(QUrl(QStringLiteral("http://club.example/")), QStringLiteral("Welcome to nginx!"),
                                 QStringLiteral("Welcome to nginx!"),
                                 QStringLiteral("If you see this page, the nginx web server is successfully installed and working."),
                                 tables),
                 std::optional(PlaceholderPage::Kind::ServerDefault));
    }

    void madeUpAddress_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("folder"); // what the made-up address begins with
        QTest::newRow("a file in a folder") << "http://example.org:8080/a/b.html?x=1#top" << "http://example.org:8080/a/";
        QTest::newRow("a folder") << "https://example.org/a/b/" << "https://example.org/a/b/";
        QTest::newRow("the root") << "https://example.org" << "https://example.org/";
        QTest::newRow("user info is dropped") << "https://me:secret@example.org/x" << "https://example.org/";
        QTest::newRow("encoded folder") << "https://example.org/a%20b/c" << "https://example.org/a%20b/";
    }
    void madeUpAddress()
    {
        QFETCH(QString, entry);
        QFETCH(QString, folder);
        QRandomGenerator random(42);
        const QUrl first = madeUpAddressBeside(QUrl(entry), &random);
        const QUrl second = madeUpAddressBeside(QUrl(entry), &random);
        const QString text = first.toString(QUrl::FullyEncoded);
        QVERIFY2(text.startsWith(folder), qPrintable(text));
        QVERIFY2(QRegularExpression(QStringLiteral("^[a-z0-9]{24}$")).match(text.mid(folder.size())).hasMatch(), qPrintable(text));
        QVERIFY(first != second);
        QVERIFY(first.isValid());
    }
};

QTEST_GUILESS_MAIN(TestPageFingerprint)
#include "tst_pagefingerprint.moc"
