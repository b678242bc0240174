#pragma once

#include "data/models/ModuleName.h"

#include <QHash>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

// The root composition: one instance of each repository and state holder, created on first
// look-up and kept until the composition goes away. Everything is reachable by type.
class CorvaLog {
public:
    CorvaLog();
    ~CorvaLog();
    CorvaLog(const CorvaLog&) = delete;
    CorvaLog& operator=(const CorvaLog&) = delete;

    template <class T> T& get()
    {
        const std::type_index key(typeid(T));
        if (auto it = m_instances.find(key); it != m_instances.end())
            return *static_cast<T*>(it->second);
        auto factory = m_factories.find(key);
        if (factory == m_factories.end())
            unregistered(typeid(T).name());
        std::shared_ptr<void> made = factory->second(*this);
        T* raw = static_cast<T*>(made.get());
        m_owned.push_back(std::move(made));
        m_instances.emplace(key, raw);
        return *raw;
    }

    template <class T> bool isCreated() const { return m_instances.count(std::type_index(typeid(T))) > 0; }
    // The instance of T when it was created, else nothing (a reset leaves unmade holders unmade).
    template <class T> T* find() const
    {
        auto it = m_instances.find(std::type_index(typeid(T)));
        return it != m_instances.end() ? static_cast<T*>(it->second) : nullptr;
    }

    // Replaces the factory of T before its first look-up (tests swap in fakes this way).
    template <class T> void registerFactory(std::function<std::unique_ptr<T>(CorvaLog&)> factory)
    {
        m_factories[std::type_index(typeid(T))] = [factory](CorvaLog& c) -> std::shared_ptr<void> {
            return std::shared_ptr<T>(factory(c));
        };
    }

    template <class T> void registerDefault()
    {
        registerFactory<T>([](CorvaLog&) { return std::make_unique<T>(); });
    }

    // What `station` keeps of its work, emptied at every sign-out once the session's save has run
    // (nothing once this composition is gone).
    void setStationReset(ModuleName station, std::function<void(CorvaLog&)> reset);

    // The composition the running application (or the test fixture) uses.
    static CorvaLog& current();
    static void setCurrent(CorvaLog* composition);

private:
    [[noreturn]] static void unregistered(const char* type);
    void registerAll();
    void registerPanelResets();

    std::unordered_map<std::type_index, std::function<std::shared_ptr<void>(CorvaLog&)>> m_factories;
    std::unordered_map<std::type_index, void*> m_instances;
    std::vector<std::shared_ptr<void>> m_owned; // creation order; destroyed newest first
    // Read by the hooks this composition registers: they do nothing once it is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
