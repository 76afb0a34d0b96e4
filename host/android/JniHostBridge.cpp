/*
 * Resolves Java classes and static method ids through JNI, keeps them in two maps, and calls the
 * methods from whichever native thread asks. create() fills the maps up front; callStatic() reads
 * or extends them under the mutex, then calls Java with the mutex released. A lookup that fails is
 * stored as null, so a name not found once stays not found for the bridge's life. The maps own the
 * global class references until the destructor deletes them.
 */
#include "host/android/JniHostBridge.h"

#include "engine/Log.h"

namespace host {

namespace {

// The calling thread's JNIEnv, attached to the VM for the scope when it was not already.
class ThreadEnv {
public:
    // GetEnv succeeds on a thread the VM already knows, and m_attached then stays false. Only
    // JNI_EDETACHED leads to an attach; another error, such as an unsupported version, leaves
    // get() null.
    explicit ThreadEnv(JavaVM* vm) : m_vm(vm) {
        jint got = vm->GetEnv(reinterpret_cast<void**>(&m_env), JNI_VERSION_1_6);
        if (got == JNI_EDETACHED) {
            JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("vexlomir host call"), nullptr};
#ifdef __ANDROID__
            // Android's jni.h declares this parameter as JNIEnv**, the desktop JDK's as void**.
            got = vm->AttachCurrentThread(&m_env, &args);
#else
            got = vm->AttachCurrentThread(reinterpret_cast<void**>(&m_env), &args);
#endif
            m_attached = got == JNI_OK;
        }
        if (got != JNI_OK) m_env = nullptr;
    }
    ~ThreadEnv() {
        // Detaching a thread that someone else attached would invalidate the JNIEnv and local
        // references still in use there.
        if (m_attached) m_vm->DetachCurrentThread();
    }
    ThreadEnv(const ThreadEnv&) = delete;
    ThreadEnv& operator=(const ThreadEnv&) = delete;
    JNIEnv* get() const {
        return m_env;
    }

private:
    JavaVM* m_vm;
    JNIEnv* m_env = nullptr;
    bool m_attached = false;
};

// Clears a pending exception; true when there was one. A JNI call made while one is pending
// ends the process on Android.
bool clearException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

// "java.lang.IllegalStateException: why" for a thrown exception, which is cleared.
std::string takeException(JNIEnv* env) {
    // The local reference outlives the clear, which has to come first because the calls below may
    // not run with an exception pending.
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    if (!thrown) return "an exception";
    std::string text = "an exception";
    jclass cls = env->GetObjectClass(thrown);
    jmethodID toString = cls ? env->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString) {
        auto str = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
        // toString() may throw as well; the fallback text then stands.
        if (!clearException(env) && str) {
            if (const char* chars = env->GetStringUTFChars(str, nullptr)) {
                text = chars;
                env->ReleaseStringUTFChars(str, chars);
            }
        }
        if (str) env->DeleteLocalRef(str);
    }
    // Covers a failed GetMethodID or GetStringUTFChars, both of which leave an exception pending.
    clearException(env);
    if (cls) env->DeleteLocalRef(cls);
    env->DeleteLocalRef(thrown);
    return text;
}

}  // namespace

// A missing class or method does not fail creation: the miss is stored and callStatic() later
// returns false for it.
std::unique_ptr<JniHostBridge> JniHostBridge::create(JNIEnv* env, jobject loader,
                                                     const std::string& classPath,
                                                     const std::vector<std::string>& methods) {
    JavaVM* vm = nullptr;
    if (!env || env->GetJavaVM(&vm) != JNI_OK || !vm) return nullptr;
    std::unique_ptr<JniHostBridge> bridge(new JniHostBridge(vm));
    if (loader) {
        jclass loaderClass = env->FindClass("java/lang/ClassLoader");
        if (loaderClass) {
            bridge->m_loadClass =
                env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
            env->DeleteLocalRef(loaderClass);
        }
        // clearException() stands first so that it runs whether or not the id was found.
        if (clearException(env) || !bridge->m_loadClass) {
            eng::log("host bridge: the class loader cannot load classes");
            return nullptr;
        }
        // The caller's reference may be local to this thread and call; later lookups on other
        // threads need a global one.
        bridge->m_loader = env->NewGlobalRef(loader);
    }
    // Nobody else has the bridge yet; the lock keeps the rule that classFor() and methodFor() run
    // with m_mutex held.
    std::lock_guard<std::mutex> lock(bridge->m_mutex);
    if (jclass cls = bridge->classFor(env, classPath)) {
        for (const std::string& m : methods) bridge->methodFor(env, cls, classPath, m);
    }
    return bridge;
}

// Takes no lock, so calls on other threads must have ended. It may run on a different thread from
// create().
JniHostBridge::~JniHostBridge() {
    ThreadEnv env(m_vm);
    if (!env.get()) return;
    for (auto& [path, cls] : m_classes)
        if (cls) env.get()->DeleteGlobalRef(cls);
    if (m_loader) env.get()->DeleteGlobalRef(m_loader);
}

jclass JniHostBridge::classFor(JNIEnv* env, const std::string& classPath) {
    if (auto it = m_classes.find(classPath); it != m_classes.end()) return it->second;
    jclass local = nullptr;
    if (m_loader) {
        // loadClass() wants dots where FindClass() wants slashes: "com/example/Main" becomes
        // "com.example.Main".
        std::string dotted = classPath;
        for (char& c : dotted)
            if (c == '/') c = '.';
        jstring name = env->NewStringUTF(dotted.c_str());
        if (name) {
            local = static_cast<jclass>(env->CallObjectMethod(m_loader, m_loadClass, name));
            env->DeleteLocalRef(name);
        }
    } else {
        local = env->FindClass(classPath.c_str());
    }
    // The clear is evaluated even when `local` is null, since a failed lookup leaves its exception
    // pending.
    if (clearException(env) && local) {
        env->DeleteLocalRef(local);
        local = nullptr;
    }
    jclass global = nullptr;
    if (local) {
        global = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
    }
    m_classes[classPath] = global;
    return global;
}

// `cls` must not be null. The ids stay valid because the global reference in m_classes keeps the
// class from being unloaded.
jmethodID JniHostBridge::methodFor(JNIEnv* env, jclass cls, const std::string& classPath,
                                   const std::string& method) {
    std::string key = classPath + "." + method;
    if (auto it = m_methods.find(key); it != m_methods.end()) return it->second;
    jmethodID id = env->GetStaticMethodID(cls, method.c_str(), "()V");
    if (clearException(env)) id = nullptr;  // NoSuchMethodError
    m_methods[key] = id;
    return id;
}

// True means the method was found and called, even if it threw; false means no call was made.
bool JniHostBridge::callStatic(const std::string& classPath, const std::string& method,
                               const std::string& signature) {
    // Only argument-less void methods can be called without arguments.
    if (signature != "()V") return false;
    ThreadEnv thread(m_vm);
    JNIEnv* env = thread.get();
    if (!env) {
        eng::log("host bridge: this thread cannot reach the Java VM");
        return false;
    }
    // Whatever an earlier caller left pending must not reach the lookups below.
    if (clearException(env))
        eng::log("host bridge: an exception left pending before %s was cleared", method.c_str());
    jclass cls = nullptr;
    jmethodID id = nullptr;
    {
        // Held for the lookups only: a Java method that calls back into this bridge would
        // otherwise deadlock on the mutex. `cls` stays usable afterwards because map entries are
        // not removed before the destructor.
        std::lock_guard<std::mutex> lock(m_mutex);
        cls = classFor(env, classPath);
        if (cls) id = methodFor(env, cls, classPath, method);
    }
    if (!id) return false;
    env->CallStaticVoidMethod(cls, id);
    if (env->ExceptionCheck()) {
        std::string what = takeException(env);
        eng::log("host bridge: %s in %s threw %s", method.c_str(), classPath.c_str(), what.c_str());
    }
    return true;
}

}  // namespace host
