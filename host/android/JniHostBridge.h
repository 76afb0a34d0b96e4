// Host calls through JNI: the game's static ()V calls made on the Java activity's class.
#pragma once

#include <jni.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Platform.h"

namespace host {

// Calls static, argument-less void methods of Java classes. A native thread's FindClass sees only
// the system's classes on Android, so classes are loaded through the app's class loader, and the
// activity's class and method ids are looked up once, at start-up, on a thread that can see them.
// Calls may come from any native thread: one that is not attached to the VM is attached for the
// call. A missing class or method clears Java's pending exception and reports "not found" (the
// engine then writes its log line); an exception thrown by the method is logged and cleared.
class JniHostBridge : public eng::HostBridge {
public:
    // `env` belongs to the calling thread; `loader` is a java.lang.ClassLoader that sees the app's
    // classes (null: the calling thread's FindClass). Looks up `classPath` and the ()V methods
    // named in `methods` now. Null when the VM cannot be reached.
    static std::unique_ptr<JniHostBridge> create(JNIEnv* env, jobject loader, const std::string& classPath,
                                                 const std::vector<std::string>& methods);
    ~JniHostBridge() override;
    JniHostBridge(const JniHostBridge&) = delete;
    JniHostBridge& operator=(const JniHostBridge&) = delete;

    bool callStatic(const std::string& classPath, const std::string& method,
                    const std::string& signature) override;

private:
    explicit JniHostBridge(JavaVM* vm) : m_vm(vm) {}
    // The class, loaded and kept on first use; null when there is none.
    jclass classFor(JNIEnv* env, const std::string& classPath);
    jmethodID methodFor(JNIEnv* env, jclass cls, const std::string& classPath, const std::string& method);

    JavaVM* m_vm;
    jobject m_loader = nullptr;       // global reference
    jmethodID m_loadClass = nullptr;  // ClassLoader.loadClass(String)
    std::mutex m_mutex;
    std::map<std::string, jclass> m_classes;     // global references; null for classes not found
    std::map<std::string, jmethodID> m_methods;  // by "class.method"
};

}  // namespace host
