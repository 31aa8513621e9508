// A named event of the core and its subscribers.
#pragma once

#include <QString>

#include <memory>
#include <vector>

struct CCoreEventSubscriber
{
    int32_t mask;
    void* handle;
    void* object;
    bool removed = false;
};

class CCoreEvent
{
public:
    explicit CCoreEvent(const QString& name_) : name(name_) {}
    QString name;
    // Shared so that a delivery in progress can walk a snapshot and still see
    // that an entry was removed meanwhile.
    std::vector<std::shared_ptr<CCoreEventSubscriber>> subscribers;
};
