#include "transport/ProxyChoice.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

HTTPRequest target(const QString& server, bool secure = false)
{
    HTTPRequest r;
    r.Server = server;
    r.Port = secure ? u"443"_s : u"80"_s;
    r.Secure = secure;
    return r;
}

QString reasonFor(const ProxySetting& setting, const HTTPRequest& to,
                  const QHash<QString, QString>& environment)
{
    ProxyChoice choice;
    const Result result = ChooseProxy(setting, to, environment, choice);
    return result ? choice.reason : u"error: "_s + result.text;
}

} // namespace

TEST(ProxyChoiceTest, NoProxyList)
{
    struct Case
    {
        const char* list;
        const char* host;
        bool bypass;
    };
    const Case cases[] = {
        { "*", "anything.test", true },
        { " * ", "10.0.0.1", true },
        { "a.test,*", "b.test", false }, // "*" is a wildcard only alone
        { "", "example.test", false },
        { "example.test", "example.test", true },
        { "example.test", "www.EXAMPLE.test.", true },
        { ".example.test", "example.test", true },
        { "ample.test", "example.test", false },
        { "example.test", "example.test.org", false },
        { "other.test , example.test ", "api.example.test", true },
        { "example.test:8080", "example.test", false }, // entries name hosts, never ports
        { "192.168.1.1", "192.168.1.1", true },
        { "192.168.1.1", "192.168.1.10", false },
        { "192.168.0.0/16", "192.168.44.3", true },
        { "192.168.0.0/16", "192.169.0.1", false },
        { "10.0.0.0/33", "10.0.0.1", false },
        { "10.0.0.0/+8", "10.0.0.1", false },
        { "10.0.0.0/8", "ten.test", false },
        { "::1", "[::1]", true },
        { "fd00::/8", "[fd12:3456::1]", true },
        { "fd00::/8", "[fe80::1]", false },
        { "fd00::/8", "10.0.0.1", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoProxyMatches(QString::fromUtf8(c.list), QString::fromUtf8(c.host)), c.bypass)
            << c.list << " / " << c.host;
}

TEST(ProxyChoiceTest, ParsesProxyUrls)
{
    ProxyServer p;
    ASSERT_TRUE(ParseProxyUrl(u"127.0.0.1:3128"_s, p));
    EXPECT_EQ(p.display(), u"http://127.0.0.1:3128"_s);
    EXPECT_FALSE(p.user);

    ASSERT_TRUE(ParseProxyUrl(u" SOCKS5H://gw.test/ "_s, p));
    EXPECT_EQ(p.kind, ProxyServer::Kind::Socks5Hostname);
    EXPECT_EQ(p.display(), u"socks5h://gw.test:1080"_s);

    ASSERT_TRUE(ParseProxyUrl(u"socks5://[::1]:9050"_s, p));
    EXPECT_EQ(p.kind, ProxyServer::Kind::Socks5);
    EXPECT_EQ(p.display(), u"socks5://[::1]:9050"_s);

    ASSERT_TRUE(ParseProxyUrl(u"http://me%40corp:p%3Ass:w@proxy.test:8080"_s, p));
    EXPECT_EQ(p.user, u"me@corp"_s);
    EXPECT_EQ(p.password, u"p:ss:w"_s);
    EXPECT_EQ(p.display(), u"http://proxy.test:8080"_s);

    struct Bad
    {
        const char* url;
        const char* why;
    };
    const Bad bad[] = {
        { "https://proxy.test", "not supported" }, { "socks4://proxy.test", "not supported" },
        { "http://", "no usable host" },           { "http://user:pw@", "no usable host" },
        { "http://a b:80", "no usable host" },     { "http://a:b:c", "no usable host" },
        { "proxy.test:0", "1 to 65535" },          { "proxy.test:65536", "1 to 65535" },
        { "proxy.test:8o", "1 to 65535" },         { "u:pw@x://p.test", "no usable scheme" },
        { "http://proxy.test/x", "path" },
    };
    for (const Bad& b : bad) {
        const Result r = ParseProxyUrl(QString::fromUtf8(b.url), p);
        EXPECT_FALSE(r) << b.url;
        EXPECT_TRUE(r.text.contains(QString::fromUtf8(b.why)))
            << b.url << ": " << r.text.toStdString();
    }
}

TEST(ProxyChoiceTest, EnvironmentPrecedence)
{
    const ProxySetting env { ProxySetting::Mode::Environment, {}, {} };
    const QHash<QString, QString> all {
        { u"http_proxy"_s, u"http://h.test:1"_s },  { u"HTTP_PROXY"_s, u"http://H.test:2"_s },
        { u"https_proxy"_s, u"http://s.test:3"_s }, { u"HTTPS_PROXY"_s, u"http://S.test:4"_s },
        { u"all_proxy"_s, u"socks5://a.test:5"_s }, { u"ALL_PROXY"_s, u"socks5://A.test:6"_s },
        { u"no_proxy"_s, u"local.test"_s },         { u"NO_PROXY"_s, u"other.test"_s },
    };
    EXPECT_EQ(reasonFor(env, target(u"x.test"_s), all),
              u"Using proxy http://h.test:1 (http_proxy)"_s);
    EXPECT_EQ(reasonFor(env, target(u"x.test"_s, true), all),
              u"Using proxy http://s.test:3 (https_proxy)"_s);
    EXPECT_EQ(reasonFor(env, target(u"www.local.test"_s), all),
              u"No proxy (no_proxy matches www.local.test)"_s);
    EXPECT_EQ(reasonFor(env, target(u"other.test"_s), all),
              u"Using proxy http://h.test:1 (http_proxy)"_s);

    // Upper-case HTTP_PROXY is never read; empty values count as unset.
    QHash<QString, QString> some { { u"HTTP_PROXY"_s, u"http://H.test:2"_s },
                                   { u"https_proxy"_s, u""_s },
                                   { u"HTTPS_PROXY"_s, u"http://S.test:4"_s },
                                   { u"NO_PROXY"_s, u"other.test"_s } };
    EXPECT_EQ(reasonFor(env, target(u"x.test"_s), some), u"No proxy"_s);
    EXPECT_EQ(reasonFor(env, target(u"x.test"_s, true), some),
              u"Using proxy http://S.test:4 (HTTPS_PROXY)"_s);
    EXPECT_EQ(reasonFor(env, target(u"other.test"_s, true), some),
              u"No proxy (NO_PROXY matches other.test)"_s);
    some.insert(u"ALL_PROXY"_s, u"socks5h://A.test"_s);
    EXPECT_EQ(reasonFor(env, target(u"x.test"_s), some),
              u"Using proxy socks5h://A.test:1080 (ALL_PROXY)"_s);
}

TEST(ProxyChoiceTest, SettingAndCredentials)
{
    const QHash<QString, QString> environment { { u"http_proxy"_s, u"http://env.test:1"_s } };
    const ProxySetting off;
    EXPECT_EQ(reasonFor(off, target(u"x.test"_s), environment), u"No proxy"_s);

    const ProxySetting given { ProxySetting::Mode::Url, u"http://alice:s3cret@127.0.0.1:3128"_s,
                               u"[::1], intranet.test"_s };
    ProxyChoice choice;
    ASSERT_TRUE(ChooseProxy(given, target(u"example.test"_s, true), environment, choice));
    ASSERT_TRUE(choice.proxy);
    EXPECT_EQ(choice.proxy->user, u"alice"_s);
    EXPECT_EQ(choice.proxy->password, u"s3cret"_s);
    EXPECT_EQ(choice.reason, u"Using proxy http://127.0.0.1:3128 (setting)"_s);
    EXPECT_EQ(reasonFor(given, target(u"[::1]"_s), environment),
              u"No proxy (bypass list matches [::1])"_s);

    // A broken proxy URL fails the choice without echoing its password.
    const ProxySetting broken { ProxySetting::Mode::Url, u"ftp://alice:s3cret@proxy.test"_s, {} };
    const QString failure = reasonFor(broken, target(u"x.test"_s), environment);
    EXPECT_TRUE(failure.startsWith(u"error: setting: "_s)) << failure.toStdString();
    EXPECT_FALSE(failure.contains(u"s3cret"_s));
}
