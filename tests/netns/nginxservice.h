#pragma once

// The address service as a site runs it: Debian's nginx with the shipped
// snippet (data/service/tavrel-ip.conf, included, not copied) on a peer
// reached over three veth links, so that the address it answers with tells
// which way a request went:
//   10.77.0.2 port 80    the built-in service host (hosts file)
//   10.78.0.2 port 80    svc.tavrel.test
//   10.79.0.2 port 8080  only there
// and, as behind a reverse proxy, port 8082 on 10.78.0.2 and 10.79.0.2 with
// the real-IP module trusting 10.78.0.1 alone.
// nginx runs in the foreground as one process, with every file it writes in
// the test's scratch directory, and dies with the test.

#include "tests/netns/servicenet.h"
#include "tests/support/netns.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

namespace nginxservice {

inline constexpr char ServiceName[] = "svc.tavrel.test";

inline void PointNames(const QByteArray &extra = {})
{
    netns::SetHosts(QByteArray("127.0.0.1 localhost\n10.77.0.2 ") + TestServiceHost + "\n10.78.0.2 " +
                    ServiceName + "\n" + extra);
}

inline QByteArray Config(const QString &dir)
{
    const QByteArray d = dir.toLocal8Bit();
    return "daemon off;\n"
           "master_process off;\n"
           "user root;\n"
           "pid " + d + "/nginx.pid;\n"
           "error_log " + d + "/error.log;\n"
           "events { worker_connections 64; }\n"
           "http {\n"
           "  access_log off;\n"
           "  client_body_temp_path " + d + "/body;\n"
           "  proxy_temp_path " + d + "/proxy;\n"
           "  fastcgi_temp_path " + d + "/fastcgi;\n"
           "  uwsgi_temp_path " + d + "/uwsgi;\n"
           "  scgi_temp_path " + d + "/scgi;\n"
           "  server {\n"
           "    listen 10.77.0.2:80;\n"
           "    listen 10.78.0.2:80;\n"
           "    listen 10.79.0.2:8080;\n"
           "    include " SERVICE_SNIPPET ";\n"
           "  }\n"
           "  server {\n"
           "    listen 10.78.0.2:8082;\n"
           "    listen 10.79.0.2:8082;\n"
           "    set_real_ip_from 10.78.0.1;\n"
           "    real_ip_header X-Forwarded-For;\n"
           "    real_ip_recursive on;\n"
           "    include " SERVICE_SNIPPET ";\n"
           "  }\n"
           "}\n";
}

// The peer with nginx listening, or null (the test has failed then).
inline std::unique_ptr<netns::Peer> Start()
{
    auto peer = std::make_unique<netns::Peer>();
    for (const int net : {77, 78, 79}) {
        if (!peer->Link(QStringLiteral("svc%1").arg(net), QStringLiteral("10.%1.0.1/24").arg(net),
                        QStringLiteral("peer%1").arg(net), QStringLiteral("10.%1.0.2/24").arg(net)))
            return nullptr;
    }
    const QString dir = netns::ScratchDir() + QStringLiteral("/nginx");
    QDir().mkpath(dir);
    QFile conf(dir + QStringLiteral("/nginx.conf"));
    if (!conf.open(QIODevice::WriteOnly) || conf.write(Config(dir)) < 0)
        return nullptr;
    conf.close();
    const QStringList args = {QStringLiteral("-p"), dir, QStringLiteral("-c"), conf.fileName(),
                              QStringLiteral("-e"), dir + QStringLiteral("/error.log")};
    // A configuration error is shown by the check, not lost in a log.
    if (!peer->MustRun(QStringLiteral("nginx -q -t ") + args.join(u' ')))
        return nullptr;
    if (peer->Spawn(QStringList{QStringLiteral("nginx")} + args) <= 0)
        return nullptr;
    for (int i = 0; i < 100; ++i) {
        if (peer->Run(QStringLiteral("ss -tlnH src 10.79.0.2:8080 | grep -q .")) == 0)
            return peer;
        QTest::qWait(50);
    }
    QTest::qFail("nginx did not start listening", __FILE__, __LINE__);
    return nullptr;
}

} // namespace nginxservice
