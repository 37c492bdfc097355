/*
 * Keeps a private copy of the built program in a sandbox folder and runs it as separate processes.
 * The constructor copies the executable, its summon command, config.ini and main.ico. setConfig
 * and setEnvironment change what the next start sees. start keeps one long-running process owned
 * by the copy, while runSecondStart launches another start and waits for it. rowsOf reads an
 * SQLite file by query, and writeMarkerApp makes a desktop entry whose shell script records each
 * run.
 */
#include "programcopy.h"

#include "testfiles.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

ProgramCopy::ProgramCopy(const QString &folder) : m_dir(TestSandbox::path(folder))
{
    QDir().mkpath(m_dir);
    const QString bin = TestSandbox::buildBinDir();
    for (const char *name : {"tolvane", "tolvane-summon", "config.ini", "main.ico"}) {
        const QString target = m_dir + QLatin1Char('/') + QLatin1String(name);
        // QFile::copy does not overwrite an existing target, so the old file is removed first. A
        // file absent from the build folder just fails to copy, and the result is not checked.
        QFile::remove(target);
        QFile::copy(bin + QLatin1Char('/') + QLatin1String(name), target);
    }
    // Makes config.ini writable by its owner, whatever permissions came with the copy, so
    // setConfig can change it.
    QFile::setPermissions(m_dir + QStringLiteral("/config.ini"), QFile::ReadOwner | QFile::WriteOwner);
}

ProgramCopy::~ProgramCopy()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // Killed, not asked to close, with up to 5 seconds to end before the process object is
        // deleted.
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    delete m_process;
}

void ProgramCopy::setConfig(const QString &key, const QString &value)
{
    QSettings settings(configFile(), QSettings::IniFormat);
    settings.setValue(key, value);
}

void ProgramCopy::setEnvironment(const QString &name, const QString &value)
{
    m_environment.insert(name, value);
}

QProcess *ProgramCopy::start(const QString &command)
{
    // Deleting the previous QProcess also kills a process still running. Output goes to the test's
    // own stdout and stderr. The wait for start is not checked, so callers read the process state
    // themselves.
    delete m_process;
    m_process = new QProcess;
    m_process->setProgram(m_dir + QLatin1Char('/') + command);
    m_process->setProcessEnvironment(m_environment);
    // The working directory holds main.ico, as when started from its folder.
    m_process->setWorkingDirectory(m_dir);
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->start();
    m_process->waitForStarted(5000);
    return m_process;
}

int ProgramCopy::runSecondStart(int timeoutMs, const QProcessEnvironment &changes, const QString &command)
{
    QProcessEnvironment environment = m_environment;
    // changes can only add or replace variables on top of the copy's environment; it cannot remove
    // one.
    for (const QString &name : changes.keys())
        environment.insert(name, changes.value(name));
    QProcess second;
    second.setProcessEnvironment(environment);
    second.setProgram(m_dir + QLatin1Char('/') + command);
    second.setWorkingDirectory(m_dir);
    second.start();
    if (!second.waitForFinished(timeoutMs)) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    // A run that outlives timeoutMs is killed and gives -1; a crash also gives -1; otherwise the
    // result is the exit code.
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

QStringList ProgramCopy::rowsOf(const QString &file, const QString &sql)
{
    const QString connection = QStringLiteral("programcopy-check");
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(sql, db);
            while (query.next()) {
                QStringList columns;
                for (int i = 0; i < query.record().count(); ++i)
                    columns << query.value(i).toString();
                rows << columns.join(QLatin1Char('|'));
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

QString ProgramCopy::writeMarkerApp(const QString &name, const QString &marker)
{
    QDir().mkpath(QFileInfo(marker).path());
    // The script is executable by its owner and appends "ran" to marker on each run. Its desktop
    // entry goes into the default applications folder with the script's path as Exec.
    const QString program =
        TestFiles::createFile(TestSandbox::path(QStringLiteral("items/%1.sh").arg(name)),
                              "#!/bin/sh\necho ran >> \"" + QFile::encodeName(marker) + "\"\n",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TestFiles::writeDesktopEntry(name.toLower() + QStringLiteral(".desktop"), name, {}, QString(), program);
    return marker;
}
