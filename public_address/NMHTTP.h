#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Placeholder interface of the HTTP client until it lands.
class TNMHTTP : public QObject
{
    Q_OBJECT
public:
    explicit TNMHTTP(QObject *owner);

    QByteArray Body = "Default.htm";
    QByteArray Header = "Head.txt";

    void Get(const QString &url);
};
