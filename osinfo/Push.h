// osinfo --push URL: the metrics to a Prometheus Pushgateway, over HTTP through Winsock, which
// every Windows from 95 has, or over HTTPS through WinHTTP, with basic authentication. Nothing on
// the machine listens: osinfo sends, and is done.
#pragma once

#include <string>

#include "NetApi.h"

// The connection is made within kConnectSeconds, and the whole exchange, the connection among
// it, ends within kExchangeSeconds; an answer not whole by then fails.
constexpr int kConnectSeconds = 10;
constexpr int kExchangeSeconds = 30;

// The Pushgateway job that osinfo's groups are in: the group of a machine is its job and its
// instance, this machine's name.
constexpr const char* kPushJob = "zorvik_osinfo";

// Whether url is an address that osinfo pushes to: http://HOST[:PORT][/PATH] or
// https://HOST[:PORT][/PATH], the gateway's base; else false, and failure says why.
bool IsPushAddress(const std::string& url, std::string& failure);

// PUT text (Prometheus's text format) to the gateway at url into this machine's group,
// /metrics/job/zorvik_osinfo/instance/NAME, which it replaces, with credentials ("USER:PASSWORD",
// or "" for none) as basic authentication, over https:// only: 0 when the gateway answers 2xx,
// else 1 and failure names the address and what failed.
int PushMetrics(netapi::Api& net, const std::string& url, const std::string& text,
                std::string& failure, const std::string& credentials = std::string());

// DELETE this machine's group from the gateway at url, as for a machine that leaves the fleet:
// 0 when the gateway answers 2xx, else 1 and failure says why.
int DeleteGroup(netapi::Api& net, const std::string& url, std::string& failure,
                const std::string& credentials = std::string());
