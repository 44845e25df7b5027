#include "persistence/widgets/ProxyPage.h"

#include "transport/ProxyChoice.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ProxyPage::ProxyPage(const ProxyPreference& preference, QWidget* parent)
    : QWidget(parent)
    , optNone(new QRadioButton(u"No proxy"_s))
    , optEnvironment(new QRadioButton(u"From the environment (http_proxy, https_proxy, "
                                      "all_proxy, no_proxy)"_s))
    , optUrl(new QRadioButton(u"This proxy:"_s))
    , txtProxyUrl(new QLineEdit(preference.url))
    , txtNoProxy(new QLineEdit(preference.noProxy))
    , lblProblem(new QLabel)
    , m_last(preference)
{
    setObjectName(u"ProxyPage"_s);
    optNone->setObjectName(u"optNone"_s);
    optEnvironment->setObjectName(u"optEnvironment"_s);
    optUrl->setObjectName(u"optUrl"_s);
    txtProxyUrl->setObjectName(u"txtProxyUrl"_s);
    txtNoProxy->setObjectName(u"txtNoProxy"_s);
    lblProblem->setObjectName(u"lblProblem"_s);
    txtProxyUrl->setPlaceholderText(u"http://user:password@proxy.example:3128"_s);
    txtNoProxy->setPlaceholderText(u"localhost, .internal.example, 10.0.0.0/8"_s);
    lblProblem->setWordWrap(true);
    (preference.mode == ProxyPreference::Mode::Environment ? optEnvironment
         : preference.mode == ProxyPreference::Mode::Url   ? optUrl
                                                           : optNone)
        ->setChecked(true);

    auto* form = new QFormLayout;
    form->addRow(u"URL"_s, txtProxyUrl);
    form->addRow(u"Bypass"_s, txtNoProxy);
    auto* rows = new QVBoxLayout(this);
    rows->addWidget(optNone);
    rows->addWidget(optEnvironment);
    rows->addWidget(optUrl);
    rows->addLayout(form);
    rows->addWidget(lblProblem);
    rows->addStretch(1);

    for (QRadioButton* button : { optNone, optEnvironment, optUrl })
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                onEdited();
        });
    for (QLineEdit* edit : { txtProxyUrl, txtNoProxy })
        connect(edit, &QLineEdit::editingFinished, this, &ProxyPage::onEdited);
}

ProxyPage::~ProxyPage() = default;

ProxyPreference ProxyPage::preference() const
{
    ProxyPreference shown;
    shown.mode = optEnvironment->isChecked() ? ProxyPreference::Mode::Environment
        : optUrl->isChecked()                ? ProxyPreference::Mode::Url
                                             : ProxyPreference::Mode::None;
    shown.url = txtProxyUrl->text().trimmed();
    shown.noProxy = txtNoProxy->text().trimmed();
    return shown;
}

void ProxyPage::onEdited()
{
    const ProxyPreference shown = preference();
    ProxyServer proxy;
    const Result parsed = shown.mode == ProxyPreference::Mode::Url ? ParseProxyUrl(shown.url, proxy)
                                                                   : Result::success();
    lblProblem->setText(parsed ? QString() : parsed.text);
    if (!parsed || shown == m_last)
        return;
    m_last = shown;
    Q_EMIT changed(shown);
}
