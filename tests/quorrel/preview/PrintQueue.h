#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

/// The CUPS scheduler for a test run: the running one, or one started here (as root) and
/// stopped again when this goes.
class CupsScheduler
{
public:
    CupsScheduler();
    ~CupsScheduler();
    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    /// Why no scheduler and queues can be had here; empty when they can.
    QString unavailable() const { return m_unavailable; }

private:
    QString m_unavailable;
    std::unique_ptr<QProcess> m_started;
};

/// A cups-pdf print queue of a test's own that writes each job as a PDF into a folder of the
/// test's, with cups-pdf's own PPD (many named sizes and custom ones) or a PPD given as text;
/// removed with its settings when this goes.
class PrintQueue
{
public:
    explicit PrintQueue(const QString& name, const QByteArray& ppd = {});
    ~PrintQueue();
    PrintQueue(const PrintQueue&) = delete;
    PrintQueue& operator=(const PrintQueue&) = delete;

    /// Why the queue could not be added; empty when it was.
    QString error() const { return m_error; }
    QString name() const { return m_name; }

    /// Waits until the queue has no job left, then returns the PDFs written since the last
    /// call, oldest first. A queue that stays busy for two minutes returns what there is.
    QStringList takePdfs();

    struct Job
    {
        QString name;  ///< job-name, as the queue shows it
        QString media; ///< the paper asked for
    };
    /// The jobs the scheduler keeps of this queue, finished or not, newest first: cups-pdf has
    /// written its file a moment before the scheduler counts the job as completed.
    QList<Job> jobs() const;

private:
    QString m_name;
    QString m_error;
    QString m_configFile;
    QTemporaryDir m_folder;
    QStringList m_taken;
};

/// The text of a PPD for a PostScript printer that knows one named size, A4, and custom sizes.
QByteArray a4OnlyPpd();
