#pragma once

#include "reportkit/RecordSource.h"

#include <QPointer>

namespace dbkit {
class Dataset;
}

namespace reportkit {

// A dbkit dataset as a report's record source: the report moves the
// dataset's own cursor (every control bound to it follows) and prints each
// field's display text, so look-up fields show their looked-up value. A
// closed or deleted dataset reads as empty.
class DatasetRecordSource : public RecordSource {
public:
    explicit DatasetRecordSource(dbkit::Dataset* dataset = nullptr);
    ~DatasetRecordSource() override;

    dbkit::Dataset* dataset() const;
    void setDataset(dbkit::Dataset* dataset);

    void first() override;
    bool eof() const override;
    void next() override;
    QString text(const QString& field) const override;

private:
    QPointer<dbkit::Dataset> m_dataset;
};

} // namespace reportkit
